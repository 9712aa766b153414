/*
 * Folds, matches and sorts text, with ICU doing the Unicode work and short cuts for simple text.
 * matches() folds both sides through fold() before comparing them, and foldedUtf8() gives the same
 * result as a full fold() but takes Latin-1 characters from a table that fold() itself fills.
 * localizedCompare() stands apart: it folds nothing and asks a shared collator, kept behind a
 * lock.
 */
#include "store/TextFolding.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <QByteArray>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>

namespace textfolding {

namespace {

icu::UnicodeString toIcu(QStringView s)
{
    // The length is passed because a QStringView need not end in a zero. The constructor copies
    // the units, so the result does not depend on the view.
    return icu::UnicodeString(reinterpret_cast<const UChar*>(s.utf16()), int32_t(s.size()));
}

QString fromIcu(const icu::UnicodeString& s)
{
    return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

bool likeMatch(QStringView text, QStringView pattern)
{
    // Iterative glob match with backtracking to the last star.
    qsizetype t = 0, p = 0, star = -1, mark = 0;
    // `star` is the last star seen and `mark` the text position where its run ends so far. On a
    // mismatch the run grows by one character and matching resumes after the star. For "xaab" and
    // "*ab", 'x' fails and mark becomes 1, then "aa" fails against "ab" and mark becomes 2, then
    // "ab" matches to the end.
    while (t < text.size()) {
        // A star in the pattern is kept out of the literal comparison, or it would match a '*' in
        // the text as a single character.
        if (p < pattern.size() && (pattern[p] == u'?' || (pattern[p] != u'*' && pattern[p] == text[t]))) {
            ++t;
            ++p;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            mark = t;
        } else if (star >= 0) {
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    // The text is used up, so what remains of the pattern may only be stars, which match nothing:
    // "ab" fits "ab**" but not "ab?".
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

} // namespace

QString fold(QStringView text, int flags)
{
    // Without flags the text is not normalized either, so a composed and a decomposed "é" stay
    // different. With a flag set, the NFC step at the end makes them the same.
    if (flags == 0)
        return text.toString();
    bool ascii = true;
    for (QChar c : text)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    // ASCII has no marks to strip or compose, and its case folding is plain lowercasing, so ICU
    // can be skipped.
    if (ascii)
        return (flags & CaseInsensitive) ? text.toString().toLower() : text.toString();

    icu::UnicodeString s = toIcu(text);
    UErrorCode status = U_ZERO_ERROR;
    if (flags & DiacriticInsensitive) {
        // Decomposing splits "é" into "e" and a combining accent, which the loop then drops. A
        // letter without a decomposition, such as "ø", keeps its form.
        const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
        if (U_SUCCESS(status)) {
            icu::UnicodeString decomposed = nfd->normalize(s, status);
            if (U_SUCCESS(status)) {
                icu::UnicodeString stripped;
                for (int32_t i = 0; i < decomposed.length();) {
                    const UChar32 c = decomposed.char32At(i);
                    if (u_charType(c) != U_NON_SPACING_MARK)
                        stripped.append(c);
                    // Steps by code point, two units for a surrogate pair, so that no pair is cut
                    // in half.
                    i += U16_LENGTH(c);
                }
                s = stripped;
            }
        }
    }
    // Full case folding can lengthen the text: "ß" becomes "ss".
    if (flags & CaseInsensitive)
        s.foldCase(U_FOLD_CASE_DEFAULT);
    // ICU functions do nothing when handed a failed status, so an error in the decomposition must
    // be cleared or composing would be skipped too.
    status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_SUCCESS(status)) {
        icu::UnicodeString composed = nfc->normalize(s, status);
        if (U_SUCCESS(status))
            s = composed;
    }
    return fromIcu(s);
}

namespace {

constexpr int kFold = CaseInsensitive | DiacriticInsensitive;

// What the full folding makes of each Latin-1 character, as UTF-8. Text of Latin-1 characters
// folds character by character: the decomposition of each one is its base letter and marks, the
// marks are dropped and nothing is left to compose.
const std::array<QByteArray, 256>& latin1Folds()
{
    // Built once, on first use; C++ makes other threads wait for the initialization of a local
    // static.
    static const std::array<QByteArray, 256> table = [] {
        std::array<QByteArray, 256> t;
        for (int c = 0; c < 256; ++c) {
            const QChar ch{char16_t(c)};
            t[c] = c < 0x80 ? QByteArray(1, char(ch.toLower().unicode())) : fold(QStringView(&ch, 1), kFold).toUtf8();
        }
        return t;
    }();
    return table;
}

} // namespace

QByteArray foldedUtf8(QStringView text)
{
    const auto& table = latin1Folds();
    static const qsizetype widest = [&] {
        qsizetype w = 1;
        for (const QByteArray& folded : table)
            w = std::max(w, folded.size());
        return w;
    }();
    // Room for the worst case, each character taking the widest table entry, which is why the loop
    // writes without bounds checks. The unused end is cut off below.
    QByteArray out(text.size() * widest, Qt::Uninitialized);
    char* end = out.data();
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // One character beyond Latin-1 drops the partial output and folds the whole text again,
        // since a combining mark, for example, belongs with the letter before it.
        if (u >= 0x100)
            return fold(text, kFold).toUtf8();
        if (u < 0x80) {
            *end++ = char(u >= u'A' && u <= u'Z' ? u + 32 : u);
            continue;
        }
        const QByteArray& folded = table[u];
        std::memcpy(end, folded.constData(), size_t(folded.size()));
        end += folded.size();
    }
    out.truncate(end - out.constData());
    return out;
}

bool matches(Match match, QStringView text, QStringView pattern, int flags)
{
    // The wildcards * and ? come through folding unchanged, so Like can fold its pattern as well.
    // An empty pattern matches any text for BeginsWith, EndsWith and Contains, but only an empty
    // text for Like and Equal.
    const QString t = fold(text, flags);
    const QString p = fold(pattern, flags);
    switch (match) {
    case Match::BeginsWith: return t.startsWith(p);
    case Match::EndsWith: return t.endsWith(p);
    case Match::Contains: return t.contains(p);
    case Match::Like: return likeMatch(t, p);
    case Match::Equal: return t == p;
    }
    return false;
}

int localizedCompare(QStringView a, QStringView b, bool caseInsensitive)
{
    // ICU collators are not safe for concurrent use; one per strength, behind a lock.
    static std::mutex lock;
    static std::unique_ptr<icu::Collator> collators[2];
    std::lock_guard guard(lock);
    auto& collator = collators[caseInsensitive ? 1 : 0];
    // The locale is read only when a collator is created, so a later change of the default locale
    // does not affect one already made.
    if (!collator) {
        UErrorCode status = U_ZERO_ERROR;
        // Under the C / POSIX locale ICU's default collation is code point order; the root
        // collation is what a user without a language setting expects.
        icu::Locale locale = icu::Locale::getDefault();
        if (QByteArray(locale.getVariant()) == "POSIX" || QByteArray(locale.getLanguage()).isEmpty())
            locale = icu::Locale::getRoot();
        collator.reset(icu::Collator::createInstance(locale, status));
        if (U_FAILURE(status) || !collator) {
            // The slot stays empty after a failure: this call falls back to Qt's comparison and
            // the next one tries ICU again.
            collator.reset();
            const int c = a.compare(b, caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        // Secondary strength ignores case but not accents: "e" equals "E" and differs from "é".
        // Tertiary tells case apart as well.
        collator->setStrength(caseInsensitive ? icu::Collator::SECONDARY : icu::Collator::TERTIARY);
    }
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = collator->compare(reinterpret_cast<const UChar*>(a.utf16()), int32_t(a.size()),
                                                 reinterpret_cast<const UChar*>(b.utf16()), int32_t(b.size()), status);
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

} // namespace textfolding

#include "store/TextFolding.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <QByteArray>

#include <memory>
#include <mutex>

namespace textfolding {

namespace {

icu::UnicodeString toIcu(QStringView s)
{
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
    while (t < text.size()) {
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
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

} // namespace

QString fold(QStringView text, int flags)
{
    if (flags == 0)
        return text.toString();
    bool ascii = true;
    for (QChar c : text)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        return (flags & CaseInsensitive) ? text.toString().toLower() : text.toString();

    icu::UnicodeString s = toIcu(text);
    UErrorCode status = U_ZERO_ERROR;
    if (flags & DiacriticInsensitive) {
        const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
        if (U_SUCCESS(status)) {
            icu::UnicodeString decomposed = nfd->normalize(s, status);
            if (U_SUCCESS(status)) {
                icu::UnicodeString stripped;
                for (int32_t i = 0; i < decomposed.length();) {
                    const UChar32 c = decomposed.char32At(i);
                    if (u_charType(c) != U_NON_SPACING_MARK)
                        stripped.append(c);
                    i += U16_LENGTH(c);
                }
                s = stripped;
            }
        }
    }
    if (flags & CaseInsensitive)
        s.foldCase(U_FOLD_CASE_DEFAULT);
    status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_SUCCESS(status)) {
        icu::UnicodeString composed = nfc->normalize(s, status);
        if (U_SUCCESS(status))
            s = composed;
    }
    return fromIcu(s);
}

bool matches(Match match, QStringView text, QStringView pattern, int flags)
{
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
    if (!collator) {
        UErrorCode status = U_ZERO_ERROR;
        // Under the C / POSIX locale ICU's default collation is code point order; the root
        // collation is what a user without a language setting expects.
        icu::Locale locale = icu::Locale::getDefault();
        if (QByteArray(locale.getVariant()) == "POSIX" || QByteArray(locale.getLanguage()).isEmpty())
            locale = icu::Locale::getRoot();
        collator.reset(icu::Collator::createInstance(locale, status));
        if (U_FAILURE(status) || !collator) {
            collator.reset();
            const int c = a.compare(b, caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        collator->setStrength(caseInsensitive ? icu::Collator::SECONDARY : icu::Collator::TERTIARY);
    }
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = collator->compare(reinterpret_cast<const UChar*>(a.utf16()), int32_t(a.size()),
                                                 reinterpret_cast<const UChar*>(b.utf16()), int32_t(b.size()), status);
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

} // namespace textfolding

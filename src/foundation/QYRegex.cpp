#include "foundation/QYRegex.h"

#include "foundation/IcuConversions.h"
#include "foundation/MuraLogger.h"
#include "foundation/SoftAssert.h"

#include <QMutex>
#include <QMutexLocker>

#include <unicode/regex.h>
#include <unicode/utypes.h>

namespace {

uint32_t icuFlags(quint64 options)
{
    uint32_t flags = 0;
    if (options & QYRegex::CaseInsensitive)
        flags |= UREGEX_CASE_INSENSITIVE;
    if (options & QYRegex::AllowCommentsAndWhitespace)
        flags |= UREGEX_COMMENTS;
    if (options & QYRegex::IgnoreMetacharacters)
        flags |= UREGEX_LITERAL;
    if (options & QYRegex::DotMatchesLineSeparators)
        flags |= UREGEX_DOTALL;
    if (options & QYRegex::AnchorsMatchLines)
        flags |= UREGEX_MULTILINE;
    if (options & QYRegex::UseUnixLineSeparators)
        flags |= UREGEX_UNIX_LINES;
    if (options & QYRegex::UseUnicodeWordBoundaries)
        flags |= UREGEX_UWORD;
    return flags;
}

bool isLabelChar(QChar c)
{
    return c.isLetterOrNumber() || c.isMark() || c.category() == QChar::Punctuation_Connector || c == u'-';
}

// Where a named group "(?<name>" starts at `open`, the name and the index just after ">".
struct Label
{
    QString name;
    qsizetype end = 0;
};

std::optional<Label> labelAt(const QString& pattern, qsizetype open)
{
    if (!QStringView(pattern).mid(open).startsWith(u"(?<"))
        return std::nullopt;
    qsizetype i = open + 3;
    while (i < pattern.size() && isLabelChar(pattern[i]))
        ++i;
    if (i == open + 3 || i >= pattern.size() || pattern[i] != u'>')
        return std::nullopt; // look-behinds "(?<=" and "(?<!" and names the engine must judge itself
    return Label{pattern.mid(open + 3, i - open - 3), i + 1};
}

// A pattern with its named groups rewritten to plain ones, and each name with the number of
// capturing groups that open before it, in the order of the names.
struct ScannedPattern
{
    QString rewritten;
    QList<std::pair<QString, int>> labels;
};

// Counts only the capturing groups that really open: escaped parentheses, parentheses in character
// classes, quoted text and comments are not groups, and "(?" forms other than a name do not capture.
ScannedPattern scanNamedGroups(const QString& pattern, bool comments)
{
    ScannedPattern out;
    out.rewritten.reserve(pattern.size());
    const QStringView view(pattern);
    const qsizetype n = pattern.size();
    int captures = 0;
    int classDepth = 0;
    qsizetype i = 0;
    // Copies the pattern from i up to `end` unchanged.
    auto copyTo = [&](qsizetype end) {
        end = qMin(end, n);
        out.rewritten += view.mid(i, end - i);
        i = end;
    };
    while (i < n) {
        const QChar c = pattern[i];
        if (c == u'\\') {
            if (i + 1 < n && pattern[i + 1] == u'Q') {
                const qsizetype close = pattern.indexOf(QLatin1String("\\E"), i + 2);
                copyTo(close < 0 ? n : close + 2);
            } else {
                copyTo(i + 2);
            }
        } else if (c == u'[') {
            // A "]" right after the opening "[" or "[^" is a literal, not the end of the set.
            ++classDepth;
            qsizetype end = i + 1;
            if (end < n && pattern[end] == u'^')
                ++end;
            if (end < n && pattern[end] == u']')
                ++end;
            copyTo(end);
        } else if (classDepth > 0) {
            if (c == u']')
                --classDepth;
            copyTo(i + 1);
        } else if (c == u'#' && comments) {
            const qsizetype eol = pattern.indexOf(u'\n', i);
            copyTo(eol < 0 ? n : eol);
        } else if (c != u'(') {
            copyTo(i + 1);
        } else if (i + 1 >= n || pattern[i + 1] != u'?') {
            ++captures;
            copyTo(i + 1);
        } else if (i + 2 < n && pattern[i + 2] == u'#') {
            const qsizetype close = pattern.indexOf(u')', i);
            copyTo(close < 0 ? n : close + 1);
        } else if (const auto label = labelAt(pattern, i)) {
            out.labels.append({label->name, captures});
            ++captures;
            out.rewritten += u'(';
            i = label->end;
        } else {
            copyTo(i + 1); // non-capturing, look-around, atomic and flag groups
        }
    }
    return out;
}

} // namespace

std::shared_ptr<QYRegex> QYRegex::regexWithPattern(const QString& pattern, quint64 options, bool cache)
{
    if (!cache)
        return create(pattern, options);

    // Never evicted: the set of patterns is fixed by the code that uses them.
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<QYRegex>> objects;
    const QString key = pattern + u'/' + QString::number(options);
    {
        QMutexLocker lock(&mutex);
        if (auto found = objects.value(key))
            return found;
    }
    // Compiled outside the lock; two threads missing on the same key both compile and the later store
    // wins, which is harmless because both objects behave the same.
    auto made = create(pattern, options);
    QMutexLocker lock(&mutex);
    objects.insert(key, made);
    return made;
}

std::shared_ptr<QYRegex> QYRegex::create(const QString& pattern, quint64 options)
{
    return std::make_shared<QYRegex>(Passkey{}, pattern, options);
}

QYRegex::QYRegex(Passkey, const QString& pattern, quint64 options) : m_pattern(pattern), m_options(options)
{
    configure();
}

QYRegex::~QYRegex() = default;

void QYRegex::setLabel(const QString& label, int offset)
{
    m_groupNameMappings.insert(label, offset + 1);
}

// Builds the name table and compiles; a pattern that does not compile is logged and leaves `regex()`
// null. Each named opening becomes a plain "(", numbered by the capturing groups before it.
void QYRegex::configure()
{
    QString rewritten = m_pattern;
    if (!(m_options & IgnoreMetacharacters)) {
        ScannedPattern scanned = scanNamedGroups(m_pattern, m_options & AllowCommentsAndWhitespace);
        for (const auto& [label, offset] : scanned.labels) {
            SOFT_ASSERT(!m_groupNameMappings.contains(label), QStringLiteral("Only define once!"));
            setLabel(label, offset);
        }
        rewritten = std::move(scanned.rewritten);
    }

    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    m_regex.reset(icu::RegexPattern::compile(icuAlias(rewritten), icuFlags(m_options), parseError, status));
    if (U_FAILURE(status)) {
        m_regex.reset();
        MuraLogger::debug(QStringLiteral("••• error = %1 (line %2, offset %3) in %4")
                              .arg(QString::fromLatin1(u_errorName(status)), QString::number(parseError.line),
                                   QString::number(parseError.offset), m_pattern));
    }
    SOFT_ASSERT(!!(m_regex), QStringLiteral("An important assertion did fail. Please send this error."));
}

void QYRegex::forEachMatch(const QString& text, quint64 matchingOptions,
                           const std::function<bool(QYRegexMatch::TextCheckingResult&&)>& onMatch) const
{
    if (!m_regex)
        return;
    const icu::UnicodeString input = icuAlias(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(m_regex->matcher(input, status));
    if (U_FAILURE(status) || !matcher)
        return;
    matcher->useTransparentBounds(matchingOptions & WithTransparentBounds);
    matcher->useAnchoringBounds(!(matchingOptions & WithoutAnchoringBounds));
    const int groups = matcher->groupCount();
    int32_t expectedStart = 0;
    while (matcher->find(status) && U_SUCCESS(status)) {
        QYRegexMatch::TextCheckingResult result;
        result.ranges.reserve(groups + 1);
        for (int g = 0; g <= groups; ++g) {
            const int32_t start = matcher->start(g, status);
            const int32_t end = matcher->end(g, status);
            if (U_FAILURE(status))
                return;
            result.ranges.append(start < 0 ? QYRegexMatch::Range{}
                                           : QYRegexMatch::Range{start, static_cast<qsizetype>(end - start)});
        }
        if ((matchingOptions & Anchored) && result.ranges[0].location != expectedStart)
            return;
        expectedStart = static_cast<int32_t>(result.ranges[0].location + result.ranges[0].length);
        if (!onMatch(std::move(result)))
            return;
    }
}

std::optional<QStringList> QYRegex::allStringMatchesinString(const QString& text) const
{
    if (!m_regex)
        return std::nullopt;
    QStringList texts;
    forEachMatch(text, 0, [&](QYRegexMatch::TextCheckingResult&& result) {
        texts.append(result.inString(text, 0).value_or(QString()));
        return true;
    });
    return texts;
}

std::optional<QList<QYRegexMatch>> QYRegex::allRegexMatchesInString(const QString& text) const
{
    if (!m_regex)
        return std::nullopt;
    QList<QYRegexMatch> matches;
    const auto self = shared_from_this();
    forEachMatch(text, 0, [&](QYRegexMatch::TextCheckingResult&& result) {
        matches.append(QYRegexMatch(self, text, std::move(result)));
        return true;
    });
    return matches;
}

void QYRegex::enumerateMatchesInString(const QString& text, quint64 matchingOptions, const MatchBlock& block) const
{
    const auto self = shared_from_this();
    forEachMatch(text, matchingOptions, [&](QYRegexMatch::TextCheckingResult&& result) {
        bool stop = false;
        block(QYRegexMatch(self, text, std::move(result)), stop);
        return !stop;
    });
}

void QYRegex::enumerateMatchesInString(const QString& text, const MatchBlock& block) const
{
    enumerateMatchesInString(text, 0, block);
}

int QYRegex::numberOfMatchesInString(const QString& text, quint64 matchingOptions) const
{
    int count = 0;
    forEachMatch(text, matchingOptions, [&](QYRegexMatch::TextCheckingResult&&) {
        ++count;
        return true;
    });
    return count;
}

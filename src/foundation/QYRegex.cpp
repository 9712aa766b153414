#include "foundation/QYRegex.h"

#include "foundation/IcuConversions.h"
#include "foundation/MuraLogger.h"
#include "foundation/QYAssert.h"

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

// Numbers the named groups by the capturing groups that really open before them: escaped
// parentheses, parentheses in character classes, quoted text and comments are not groups, and
// "(?" forms other than a name do not capture. Each named opening becomes a plain "(".
void QYRegex::configure()
{
    const bool comments = (m_options & AllowCommentsAndWhitespace) && !(m_options & IgnoreMetacharacters);
    QString rewritten;
    if (m_options & IgnoreMetacharacters) {
        rewritten = m_pattern;
    } else {
        rewritten.reserve(m_pattern.size());
        int captures = 0;
        int classDepth = 0;
        const qsizetype n = m_pattern.size();
        qsizetype i = 0;
        while (i < n) {
            const QChar c = m_pattern[i];
            if (c == u'\\') {
                qsizetype end = i + 2;
                if (i + 1 < n && m_pattern[i + 1] == u'Q') {
                    const qsizetype close = m_pattern.indexOf(QLatin1String("\\E"), i + 2);
                    end = close < 0 ? n : close + 2;
                }
                end = qMin(end, n);
                rewritten += QStringView(m_pattern).mid(i, end - i);
                i = end;
                continue;
            }
            if (classDepth > 0) {
                if (c == u'[')
                    ++classDepth;
                else if (c == u']')
                    --classDepth;
                rewritten += c;
                ++i;
                continue;
            }
            if (c == u'[') {
                classDepth = 1;
            } else if (c == u'#' && comments) {
                const qsizetype eol = m_pattern.indexOf(u'\n', i);
                const qsizetype end = eol < 0 ? n : eol;
                rewritten += QStringView(m_pattern).mid(i, end - i);
                i = end;
                continue;
            } else if (c == u'(') {
                if (i + 1 >= n || m_pattern[i + 1] != u'?') {
                    ++captures;
                } else if (i + 2 < n && m_pattern[i + 2] == u'#') {
                    const qsizetype close = m_pattern.indexOf(u')', i);
                    const qsizetype end = close < 0 ? n : close + 1;
                    rewritten += QStringView(m_pattern).mid(i, end - i);
                    i = end;
                    continue;
                } else if (const auto label = labelAt(m_pattern, i)) {
                    QYAssertWarn(!m_groupNameMappings.contains(label->name), QStringLiteral("Only define once!"));
                    setLabel(label->name, captures);
                    ++captures;
                    rewritten += u'(';
                    i = label->end;
                    continue;
                }
            }
            rewritten += c;
            ++i;
        }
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
    QYAssertWarn(!!(m_regex), QStringLiteral("An important assertion did fail. Please send this error."));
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

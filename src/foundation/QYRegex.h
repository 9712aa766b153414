#pragma once

#include "foundation/QYRegexMatch.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <unicode/uversion.h>

#include <functional>
#include <memory>
#include <optional>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

// A regular expression (ICU syntax) whose capture groups may carry names, written (?<name>...) with
// names of word characters, digits and "-". Named groups are rewritten to plain numbered groups
// before compiling, and a table maps each name to its group number. Once made, an object is only
// read, so it may be shared between threads.
class QYRegex : public std::enable_shared_from_this<QYRegex>
{
    struct Passkey
    {
        explicit Passkey() = default;
    };

public:
    // Option bits of the pattern.
    enum Option : quint64 {
        CaseInsensitive = 1,
        AllowCommentsAndWhitespace = 2, // blanks in the pattern are ignored, "#" starts a comment
        IgnoreMetacharacters = 4,       // the whole pattern is literal text
        DotMatchesLineSeparators = 8,
        AnchorsMatchLines = 16, // "^" and "$" match at every line boundary
        UseUnixLineSeparators = 32,
        UseUnicodeWordBoundaries = 64,
    };
    static constexpr quint64 kDefaultOptions = CaseInsensitive | AllowCommentsAndWhitespace | AnchorsMatchLines;

    // Option bits of a matching run.
    enum MatchingOption : quint64 {
        ReportProgress = 1,   // accepted and ignored: no progress calls are made
        ReportCompletion = 2, // accepted and ignored
        Anchored = 4,         // each match must start where the previous one ended (the first at 0)
        WithTransparentBounds = 8,
        WithoutAnchoringBounds = 16,
    };

    using MatchBlock = std::function<void(const QYRegexMatch& match, bool& stop)>;

    // With `cache`, one object per pattern and option set is kept for the whole process and handed
    // out again; without it, a new object is made every time and the cache is left alone.
    static std::shared_ptr<QYRegex> regexWithPattern(const QString& pattern, quint64 options = kDefaultOptions,
                                                     bool cache = true);
    // Always gives an object; when the pattern does not compile, `regex()` is null and it matches nothing.
    static std::shared_ptr<QYRegex> create(const QString& pattern, quint64 options = kDefaultOptions);

    QYRegex(Passkey, const QString& pattern, quint64 options);
    ~QYRegex();
    QYRegex(const QYRegex&) = delete;
    QYRegex& operator=(const QYRegex&) = delete;

    const QString& pattern() const { return m_pattern; }
    quint64 options() const { return m_options; }
    const QHash<QString, int>& groupNameMappings() const { return m_groupNameMappings; }
    // The compiled expression, or null when compiling failed.
    const icu::RegexPattern* regex() const { return m_regex.get(); }

    // The text of every whole match over the entire text; none when the pattern did not compile.
    std::optional<QStringList> allStringMatchesinString(const QString& text) const;
    // Every match over the entire text; none when the pattern did not compile.
    std::optional<QList<QYRegexMatch>> allRegexMatchesInString(const QString& text) const;
    // Hands each match over the entire text to `block` until it sets `stop`; never calls it when
    // the pattern did not compile.
    void enumerateMatchesInString(const QString& text, quint64 matchingOptions, const MatchBlock& block) const;
    void enumerateMatchesInString(const QString& text, const MatchBlock& block) const;
    // The number of matches over the entire text; 0 when the pattern did not compile.
    int numberOfMatchesInString(const QString& text, quint64 matchingOptions = 0) const;

private:
    void configure();
    void setLabel(const QString& label, int offset);
    // Runs the engine over `text`; `onMatch` returns false to stop.
    void forEachMatch(const QString& text, quint64 matchingOptions,
                      const std::function<bool(QYRegexMatch::TextCheckingResult&&)>& onMatch) const;

    const QString m_pattern;
    const quint64 m_options;
    QHash<QString, int> m_groupNameMappings;
    std::unique_ptr<icu::RegexPattern> m_regex;
};

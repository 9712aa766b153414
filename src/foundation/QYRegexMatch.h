#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QYRegex;

// One match of a QYRegex in a text: the expression, the searched text and the ranges of the whole
// match and of each numbered group, with lookup of a group's text by its name.
class QYRegexMatch
{
public:
    // A range of UTF-16 code units of the searched text, as QString indices.
    struct Range
    {
        static constexpr qsizetype kNotFound = -1;
        qsizetype location = kNotFound; // kNotFound: the group took no part in the match
        qsizetype length = 0;

        bool isFound() const { return location != kNotFound; }
        bool operator==(const Range&) const = default;
    };

    // What the engine reports of one match: index 0 is the whole match, n is capture group n.
    struct TextCheckingResult
    {
        QList<Range> ranges;

        Range range() const { return rangeAtIndex(0); }
        int numberOfRanges() const { return static_cast<int>(ranges.size()); }
        Range rangeAtIndex(int index) const { return index >= 0 && index < ranges.size() ? ranges[index] : Range{}; }
        // The text of capture group `index` in `text`; none when the group took no part or does not exist.
        std::optional<QString> inString(const QString& text, int index) const;
    };

    QYRegexMatch(std::shared_ptr<const QYRegex> regex, QString text, TextCheckingResult match);

    const std::shared_ptr<const QYRegex>& regex() const { return m_regex; }
    const QString& text() const { return m_text; }
    const TextCheckingResult& match() const { return m_match; }

    // The text of the group of that name; none when no group has the name or the group took no part.
    std::optional<QString> stringForGroupName(const QString& name) const;
    std::optional<QString> operator[](const QString& name) const { return stringForGroupName(name); }

    // The part of the text covered by the whole match.
    QString stringValue() const;

private:
    std::shared_ptr<const QYRegex> m_regex;
    QString m_text;
    TextCheckingResult m_match;
};

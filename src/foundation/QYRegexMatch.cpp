/*
 * Turns the ranges of one match back into text: a group name is looked up in the expression's name
 * table, and the number found there picks the range to cut out of the stored text.
 */
#include "foundation/QYRegexMatch.h"

#include "foundation/QYRegex.h"

std::optional<QString> QYRegexMatch::TextCheckingResult::inString(const QString& text, int index) const
{
    const Range r = rangeAtIndex(index);
    // A group that matched empty text passes and gives "", while one that took no part gives none.
    if (!r.isFound() || r.location + r.length > text.size())
        return std::nullopt;
    return text.mid(r.location, r.length);
}

QYRegexMatch::QYRegexMatch(std::shared_ptr<const QYRegex> regex, QString text, TextCheckingResult match)
    : m_regex(std::move(regex)), m_text(std::move(text)), m_match(std::move(match))
{
}

std::optional<QString> QYRegexMatch::stringForGroupName(const QString& name) const
{
    if (!m_regex)
        return std::nullopt;
    const auto& names = m_regex->groupNameMappings();
    const auto it = names.constFind(name);
    if (it == names.constEnd())
        return std::nullopt;
    return m_match.inString(m_text, it.value());
}

QString QYRegexMatch::stringValue() const
{
    return m_match.inString(m_text, 0).value_or(QString());
}

#include "settings/LogFilterTokens.h"

#include <algorithm>

namespace {

const QString kSeparator = QStringLiteral(", ");

bool isBlank(QChar c)
{
    // White space within a line: blanks, tabs and the other space characters, not line breaks.
    return c != u'\n' && c != u'\r' && c != QChar::LineSeparator && c != QChar::ParagraphSeparator && c.isSpace();
}

QString trimmed(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

} // namespace

namespace LogFilterTokens {

QStringList tokens(const QString& filterString)
{
    QStringList result;
    for (const QString& part : filterString.split(u',', Qt::SkipEmptyParts)) {
        const QString token = trimmed(part);
        if (!token.isEmpty())
            result.append(token);
    }
    return result;
}

std::optional<QString> addToken(const QString& filterString, const QString& typed)
{
    const QString token = trimmed(typed);
    QStringList list = tokens(filterString);
    if (token.isEmpty() || list.contains(token))
        return std::nullopt;
    list.append(token);
    return list.join(kSeparator);
}

QString removeToken(const QString& filterString, const QString& token)
{
    QStringList list = tokens(filterString);
    list.removeAll(token);
    return list.join(kSeparator);
}

QStringList shownTokens(const QString& filterString)
{
    QStringList list = tokens(filterString);
    std::sort(list.begin(), list.end(), [](const QString& a, const QString& b) { return a < b; });
    return list;
}

} // namespace LogFilterTokens

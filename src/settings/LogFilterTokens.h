#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The log filter strings as one stored text: joined by ", " in the order they were added. Reading
// cuts at every comma and trims blanks and tabs (not line breaks) at both ends; empty parts go.
namespace LogFilterTokens {

QStringList tokens(const QString& filterString);
// The stored text with the typed string added (trimmed); nothing when it is empty after trimming or
// already there (compared exactly, case counts).
std::optional<QString> addToken(const QString& filterString, const QString& typed);
// The stored text without every occurrence of the string.
QString removeToken(const QString& filterString, const QString& token);
// The strings as the chips show them: sorted by character codes (capitals first).
QStringList shownTokens(const QString& filterString);

} // namespace LogFilterTokens

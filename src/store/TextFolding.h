#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// Case and diacritic folding for the [c], [d] and [cd] comparisons, the same in SQL (registered as
// functions) and in memory: "Café" folds to "cafe" with both options.
namespace textfolding {

enum Flags { CaseInsensitive = 1, DiacriticInsensitive = 2 };

QString fold(QStringView text, int flags);
// fold(text, CaseInsensitive | DiacriticInsensitive) as UTF-8, through a table for Latin-1 text:
// what a record keeps of a text that many [cd] comparisons read.
QByteArray foldedUtf8(QStringView text);

enum class Match { BeginsWith, EndsWith, Contains, Like, Equal };
// `text` and `pattern` are folded with `flags` first. Like takes * (any run) and ? (one character).
bool matches(Match match, QStringView text, QStringView pattern, int flags);

// Comparison in the user's collation (for sorting), -1 / 0 / 1.
int localizedCompare(QStringView a, QStringView b, bool caseInsensitive);

} // namespace textfolding

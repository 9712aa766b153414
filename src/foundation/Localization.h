#pragma once

#include <QHash>
#include <QString>

#include <optional>

// The program's string table: the localised text of a key. A table installed by the program (or a
// test) is asked first, then the Qt translators loaded into the application (context "Localizable").
class Localization
{
public:
    // Replaces the installed table; an empty table removes it.
    static void installTable(const QHash<QString, QString>& table);
    // The translation of `key`, or nothing when no table has it.
    static std::optional<QString> lookup(const QString& key);
};

// The localised text of `key`; the key itself when there is no translation.
QString lc(const QString& key);
// The localised text of `key` for a number of things, in the plural form the language gives that
// number (the translation files' numerus forms); "%n" in it becomes the number.
QString lcCount(const QString& key, int count);

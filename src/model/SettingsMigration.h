#pragma once

#include <QDateTime>
#include <QString>

class LocalSchema;
class SettingsSchema;
class UserDefaults;

// Carries the settings of a converted library of the previous generation, once, into the library's
// shared settings record and this computer's one: its "Settings.plist" (copied into the package by
// the conversion) and the program's user defaults of that generation. Values missing from either,
// or of another type, take the value a new library starts with.
class SettingsMigration
{
public:
    SettingsMigration(UserDefaults& defaults, QDateTime now);

    // Runs unless the shared record is marked as migrated or the package holds no readable
    // "Settings.plist" (the next call then looks again); sets the mark and saves the records'
    // context. True when it ran.
    bool migrateSettings(SettingsSchema* shared, LocalSchema* local, const QString& packagePath);

    // A user default as a truth value: the stored number's (or flag's) truth, else `fallback`.
    bool zqBool(const QString& key, bool fallback) const;

    // Template bytes as the settings records keep them: Base64 without line feeds and "=".
    static QString templateText(const QByteArray& bytes);

private:
    UserDefaults& m_defaults;
    QDateTime m_now;
};

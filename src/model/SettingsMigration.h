#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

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
    // `oldSettings`: the file's dictionary when it was read already (away from the main thread,
    // by `readOldSettings`); otherwise the file is read here.
    bool migrateSettings(SettingsSchema* shared, LocalSchema* local, const QString& packagePath,
                         const std::optional<QVariantMap>& oldSettings = std::nullopt);

    // The dictionary of the package's "Settings.plist"; nothing when there is no readable file.
    // A file that does not read as a dictionary (damaged, or past the reader's bounds) gives an
    // empty one, so that the defaults are taken; the file stays where it is and the log names it.
    static std::optional<QVariantMap> readOldSettings(const QString& packagePath);

    // A user default as a truth value: the stored number's (or flag's) truth, else `fallback`.
    bool zqBool(const QString& key, bool fallback) const;

    // Template bytes as the settings records keep them: Base64 without line feeds and "=".
    static QString templateText(const QByteArray& bytes);

private:
    UserDefaults& m_defaults;
    QDateTime m_now;
};

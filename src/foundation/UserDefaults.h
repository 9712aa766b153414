#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <mutex>
#include <optional>

class QSettings;

// The user's settings of this program, kept in an INI file under the XDG config folder. Registered
// defaults answer for keys the file does not hold; they live in memory only and are never written.
// All operations may be called from any thread.
class UserDefaults
{
public:
    // The program's settings: "<AppConfigLocation>/UserDefaults.ini".
    static UserDefaults& standard();

    // Settings kept in the INI file at `iniPath` (tests, tools).
    explicit UserDefaults(const QString& iniPath);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The stored value, else the registered default, else an invalid QVariant. Values read back
    // from the file may come as texts ("true", "12"); the typed readers below convert them.
    QVariant value(const QString& key) const;
    // Stores the value; an invalid QVariant removes the key.
    void setValue(const QString& key, const QVariant& value);
    void removeObject(const QString& key);
    // Adds to (and overrides within) the registered defaults.
    void registerDefaults(const QVariantMap& defaults);

    bool boolForKey(const QString& key) const;
    QString stringForKey(const QString& key) const; // "" when absent
    qint64 integerForKey(const QString& key) const;
    double doubleForKey(const QString& key) const;

    // Writes pending changes to disk and reads changes other processes made; false on a write error.
    // A write error is logged here too: callers mostly cannot do more about it.
    bool synchronize();

    QString fileName() const;

    // The copy of the settings file kept because it was damaged when it was read (the readable
    // settings were taken from it); given once, for the one message that tells the user.
    std::optional<QString> takeDamagedFileCopy();

private:
    mutable std::mutex m_mutex;
    std::optional<QString> m_damagedCopy; // made before m_settings reads the file
    std::unique_ptr<QSettings> m_settings;
    QVariantMap m_defaults;
};

#include "foundation/UserDefaults.h"

#include "foundation/IniFileRepair.h"
#include "foundation/MuraLogger.h"
#include "foundation/TextUtils.h"

#include <QSettings>
#include <QStandardPaths>

UserDefaults& UserDefaults::standard()
{
    static UserDefaults instance(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
                                 + QStringLiteral("/UserDefaults.ini"));
    return instance;
}

UserDefaults::UserDefaults(const QString& iniPath)
    // Mended before it is read: the reader would drop what follows a damaged line, and the next
    // save would write the file without it.
    : m_damagedCopy(IniFileRepair::repair(iniPath)),
      m_settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat))
{
}

std::optional<QString> UserDefaults::takeDamagedFileCopy()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_damagedCopy, std::nullopt);
}

UserDefaults::~UserDefaults() = default;

QVariant UserDefaults::value(const QString& key) const
{
    std::lock_guard lock(m_mutex);
    const QVariant stored = m_settings->value(key);
    if (stored.isValid())
        return stored;
    return m_defaults.value(key);
}

void UserDefaults::setValue(const QString& key, const QVariant& value)
{
    std::lock_guard lock(m_mutex);
    if (value.isValid())
        m_settings->setValue(key, value);
    else
        m_settings->remove(key);
}

void UserDefaults::removeObject(const QString& key)
{
    setValue(key, QVariant());
}

void UserDefaults::registerDefaults(const QVariantMap& defaults)
{
    std::lock_guard lock(m_mutex);
    for (auto it = defaults.constBegin(); it != defaults.constEnd(); ++it)
        m_defaults.insert(it.key(), it.value());
}

bool UserDefaults::boolForKey(const QString& key) const
{
    return mura::toBool(value(key));
}

QString UserDefaults::stringForKey(const QString& key) const
{
    const QVariant v = value(key);
    const int type = v.metaType().id();
    // Lists and maps have no text form; answer "" for them as for absent keys.
    if (type == QMetaType::QVariantList || type == QMetaType::QVariantMap || type == QMetaType::QStringList)
        return {};
    return mura::toString(v);
}

qint64 UserDefaults::integerForKey(const QString& key) const
{
    return mura::toInt(value(key));
}

double UserDefaults::doubleForKey(const QString& key) const
{
    return mura::toDouble(value(key));
}

bool UserDefaults::synchronize()
{
    std::lock_guard lock(m_mutex);
    m_settings->sync();
    if (m_settings->status() == QSettings::NoError)
        return true;
    MuraLogger::warning(QStringLiteral("Could not write the user defaults to ") + m_settings->fileName());
    return false;
}

QString UserDefaults::fileName() const
{
    std::lock_guard lock(m_mutex);
    return m_settings->fileName();
}

#include "model/QYTabrinoSettings.h"

#include "foundation/AtomicFile.h"
#include "foundation/FileUtils.h"
#include "foundation/MuraLogger.h"
#include "foundation/XmlPropertyList.h"

#include <QFile>
#include <QUrl>

namespace {

constexpr qsizetype kMaxSettingsBytes = 16 * 1024 * 1024;

} // namespace

QYTabrinoSettings::QYTabrinoSettings(const QVariant& path, const QVariantMap& defaults) : m_data(defaults)
{
    if (const auto url = zqFileURLFromAny(path); url && url->isLocalFile())
        m_url = url->toLocalFile();
    if (!m_url)
        return;
    QFile file(*m_url);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // A file that does not read leaves the defaults; it is named, and left as it is.
    if (file.size() > kMaxSettingsBytes) {
        MuraLogger::warning(QStringLiteral("Settings file not readable: ") + *m_url
                            + QStringLiteral(": larger than %1 bytes; the defaults are used").arg(kMaxSettingsBytes));
        return;
    }
    const auto read = XmlPropertyList::parseAnyForm(file.read(kMaxSettingsBytes), kMaxSettingsBytes);
    if (!read || read->typeId() != QMetaType::QVariantMap) {
        MuraLogger::warning(QStringLiteral("Settings file not readable: ") + *m_url + QStringLiteral(": ")
                            + (read ? QStringLiteral("not a dictionary") : read.error().message)
                            + QStringLiteral("; the defaults are used"));
        return;
    }
    const QVariantMap entries = read->toMap();
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        m_data.insert(it.key(), it.value());
}

QYTabrinoSettings::~QYTabrinoSettings()
{
    synchronize();
}

QVariant QYTabrinoSettings::object(const QString& key) const
{
    return m_data.value(key);
}

void QYTabrinoSettings::setObject(const QString& key, const QVariant& value)
{
    std::lock_guard lock(m_monitor);
    const auto it = m_data.constFind(key);
    const bool present = it != m_data.constEnd();
    if ((!present && !value.isValid()) || (present && value.isValid() && *it == value))
        return;
    emit willChangeValueForKey(key);
    if (value.isValid())
        m_data.insert(key, value);
    else
        m_data.remove(key);
    emit didChangeValueForKey(key);
    m_dirty = true;
}

QVariant QYTabrinoSettings::valueForUndefinedKey(const QString& key) const
{
    return object(key);
}

void QYTabrinoSettings::setValueForUndefinedKey(const QString& key, const QVariant& value)
{
    setObject(key, value);
    synchronize();
}

bool QYTabrinoSettings::synchronize()
{
    std::lock_guard lock(m_monitor);
    if (m_dirty)
        flush();
    return true;
}

void QYTabrinoSettings::flush()
{
    if (m_url) {
        const auto bytes = XmlPropertyList::serialize(m_data);
        if (!bytes)
            MuraLogger::warning(QStringLiteral("Settings not written: ") + bytes.error().message);
        else if (auto written = atomicWriteFile(*m_url, *bytes); !written)
            MuraLogger::warning(QStringLiteral("Settings not written: ") + written.error().message);
    }
    m_dirty = false;
}

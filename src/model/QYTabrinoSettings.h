#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <mutex>
#include <optional>

// The settings file of a library of the previous generation ("Settings.plist"): a property-list
// dictionary read into `data`, changed by key with change signals, and written back atomically
// when asked (and when the object goes). The conversion of old libraries only reads it.
class QYTabrinoSettings : public QObject
{
    Q_OBJECT
public:
    // `path`: a file URL, bookmark bytes or a path text (anything else, or bookmark bytes that do
    // not resolve, gives a store without a file). `data` is `defaults` with the file's entries laid
    // over it; a missing or unreadable file, or one that is not a dictionary, adds nothing.
    explicit QYTabrinoSettings(const QVariant& path = {}, const QVariantMap& defaults = {});
    ~QYTabrinoSettings() override;

    // Where the dictionary is read from and written to.
    const std::optional<QString>& url() const { return m_url; }
    bool isDirty() const { return m_dirty; }

    // The value under `key`, or an invalid QVariant.
    QVariant object(const QString& key) const;
    // Stores `value` under `key` (an invalid value removes it) with change signals around it and
    // marks the store dirty; a value equal to the stored one changes nothing.
    void setObject(const QString& key, const QVariant& value);
    // Keys read and written by name, the way bindings reach them: the same as object(), and
    // setObject() followed by synchronize() at once.
    QVariant valueForUndefinedKey(const QString& key) const;
    void setValueForUndefinedKey(const QString& key, const QVariant& value);

    // Writes the file when there are changes. Always true.
    bool synchronize();
    // Writes `data` to the file atomically and clears the dirty mark, also when the write fails.
    void flush();

    const QVariantMap& data() const { return m_data; }
    // Replaces the dictionary without change signals and without marking the store dirty.
    void setData(const QVariantMap& data) { m_data = data; }

signals:
    void willChangeValueForKey(const QString& key);
    void didChangeValueForKey(const QString& key);

private:
    std::optional<QString> m_url;
    bool m_dirty = false;
    QVariantMap m_data;
    std::recursive_mutex m_monitor;
};

#include "kit/IBKeys.h"

#include "foundation/TextUtils.h"

#include <QDynamicPropertyChangeEvent>
#include <QObject>

bool handleIBKey(const QString& key, const QVariant& value, const QList<IBKeyEntry>& table)
{
    for (const auto& entry : table) {
        for (const auto& name : entry.names) {
            if (name.compare(key, Qt::CaseInsensitive) == 0) {
                entry.handler(value);
                return true;
            }
        }
    }
    return false;
}

bool dynamicPropertyKey(QObject* object, QEvent* event, QString& key, QVariant& value)
{
    if (event->type() != QEvent::DynamicPropertyChange)
        return false;
    const auto* change = static_cast<QDynamicPropertyChangeEvent*>(event);
    key = QString::fromUtf8(change->propertyName());
    value = object->property(change->propertyName().constData());
    return value.isValid(); // a property removed again is no setting
}

QList<IBKeyEntry> localizationKeys(bool& flag, QString& prefix)
{
    return {
        {{QStringLiteral("localize")}, [&flag](const QVariant& v) { flag = mura::toBool(v); }},
        {{QStringLiteral("localizeprefix"), QStringLiteral("prefix")},
         [&flag, &prefix](const QVariant& v) {
             flag = true;
             prefix = mura::toString(v);
         }},
    };
}

#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

// One posted notification. `object` identifies the sender (compared, never dereferenced);
// `value` carries an object that is a value, such as the uid text of a record to select or a map
// of progress figures.
struct Notification
{
    QString name;
    const void* object = nullptr;
    QVariantMap userInfo;
    QVariant value;
};

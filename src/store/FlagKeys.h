#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

// A list of texts kept as the keys of a JSON object whose values are flags, such as the tags of a
// document: {"t1": true, "t2": false}. A key is a member when its flag is true (or 1, as older
// writers stored it) and not when it is false (or 0). A text that is not such an object, or an
// object with any other value, has no members at all. Predicates, their SQL functions and the
// record classes all read the lists through these functions, so that they agree.
namespace flagkeys {

// The members in key order.
QStringList members(QByteArrayView json);
bool contains(QByteArrayView json, QStringView key);
qsizetype count(QByteArrayView json);

} // namespace flagkeys

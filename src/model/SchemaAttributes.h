#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// Entity name -> ordered attribute names (the base names first), for the eight concrete entities.
// Library creation checks the keys of the records it writes against this table, so it must agree
// with resources/model/model.json; a test holds the two together.
const QMap<QString, QStringList>& schemaEntityAttributes();

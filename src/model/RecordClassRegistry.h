#pragma once

#include <QStringList>

// The record class of every entity of the model, listed in this class's source file: the store
// makes objects of these classes when it inserts or fetches records of the entity. The store
// setup enters the list before it opens a context.
class RecordClassRegistry
{
public:
    // Enters every record class into the store's class table; the work is done on the first call.
    static void registerAll();
    // The entity names the list covers, in its order.
    static QStringList entityNames();
};

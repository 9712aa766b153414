/*
 * Looks up the slot on each call, so a swapped implementation counts at once.
 */
#include "foundation/Trash.h"

#include <QFile>

bool moveItemToTrash(const QString& path)
{
    if (const auto trash = ServiceSlot<Trash>::get())
        return trash->moveToTrash(path);
    return QFile::moveToTrash(path);
}

#pragma once

#include "foundation/ServiceSlot.h"

#include <QString>

// Moves files and folders into the desktop's trash. A registered implementation (ServiceSlot)
// takes the place of the desktop's, so that tests keep what they throw away in their own folder.
class Trash
{
public:
    virtual ~Trash() = default;
    // True when `path` is no longer where it was.
    virtual bool moveToTrash(const QString& path) = 0;
};

// Through the registered Trash, else the desktop's trash.
bool moveItemToTrash(const QString& path);

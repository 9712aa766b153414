#pragma once

#include "window/QYTreeObject.h"

#include <QString>

#include <mutex>

// The window state of one open library that several parts of the window share: the source-list
// node whose documents the list shows. The list sets it; the rows read it (the recent imports
// mark their duplicates). It holds the node, so that the shown node outlives the tree it came
// from when the tree is rebuilt.
class QYState
{
public:
    QYTreeObjectPtr currentTreeObject() const;
    void setCurrentTreeObject(QYTreeObjectPtr node);
    // The uid of the current node; empty without one.
    QString currentUid() const;
    // "<QYState: currentTreeObject=…>"
    QString description() const;

private:
    mutable std::mutex m_lock; // the accessors are atomic
    QYTreeObjectPtr m_currentTreeObject;
};

#include "foundation/QYUndoManager.h"

#include "foundation/MuraLogger.h"

#include <QCoreApplication>

namespace {

QString importActionName()
{
    // The key itself when there is no translation.
    return QCoreApplication::translate("Localizable", "Import");
}

} // namespace

void QYUndoManager::beginLongGroup()
{
    std::lock_guard guard(m_lock);
    if (m_groupActive)
        return;
    MuraLogger::debug(QStringLiteral("Undo: Begin Long Group"));
    m_groupActive = true;
    registerMarkerGroup(QStringLiteral("begin"));
}

void QYUndoManager::endLongGroup()
{
    std::lock_guard guard(m_lock);
    if (!m_groupActive)
        return;
    MuraLogger::debug(QStringLiteral("Undo: End Long Group"));
    m_groupActive = false;
    registerMarkerGroup(QStringLiteral("end"));
}

void QYUndoManager::registerMarkerGroup(const QString& marker)
{
    beginUndoGrouping();
    setActionName(importActionName());
    registerMarker(marker);
    endUndoGrouping();
}

void QYUndoManager::registerMarker(const QString& marker)
{
    registerUndo([this, marker] { longGroupMarker(marker); });
}

void QYUndoManager::longGroupMarker(const QString& marker)
{
    m_undoInsideLongGroup = !m_undoInsideLongGroup;
    MuraLogger::debug(QStringLiteral("Undo: Long Marker = %1 | %2").arg(m_undoInsideLongGroup ? 1 : 0).arg(marker));
    // Puts the marker on the opposite stack, so the group can be redone (or undone) as a whole.
    registerMarker(marker);
}

void QYUndoManager::undoWithFlag(bool undo)
{
    std::lock_guard guard(m_lock);
    endLongGroup(); // its end marker now lies on top of the undo stack
    int steps = 1;
    for (;;) {
        if (undo)
            UndoManager::undo();
        else
            UndoManager::redo();
        if (!m_undoInsideLongGroup)
            break;
        // Stops at the end of the stack even when the opposite marker is missing.
        if (!(undo ? canUndo() : canRedo()))
            break;
        ++steps;
    }
    MuraLogger::debug(
        QStringLiteral("Undo: %1, %2 times").arg(undo ? QStringLiteral("undo") : QStringLiteral("redo")).arg(steps));
    m_undoInsideLongGroup = false;
}

bool QYUndoManager::canUndo() const
{
    return UndoManager::canUndo() && groupingLevel() == 0 && !m_groupActive;
}

bool QYUndoManager::canRedo() const
{
    return UndoManager::canRedo() && groupingLevel() == 0 && !m_groupActive;
}

void QYUndoManager::removeAllActions()
{
    m_groupActive = false;
    m_undoInsideLongGroup = false;
    MuraLogger::debug(QStringLiteral("Undo: Remove All Actions"));
    UndoManager::removeAllActions();
}

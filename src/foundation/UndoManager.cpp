#include "foundation/UndoManager.h"

#include "foundation/MainThread.h"
#include "foundation/MuraLogger.h"

#include <algorithm>
#include <memory>

UndoManager::UndoManager() : m_alive(std::make_shared<bool>(true))
{
}

UndoManager::~UndoManager() = default;

void UndoManager::registerUndo(Action action)
{
    if (m_disabled > 0 || !action)
        return;
    if (m_replayTarget != nullptr) {
        m_replayTarget->actions.push_back(std::move(action));
        return;
    }
    if (m_groupingLevel == 0) {
        if (m_groupsByEvent) {
            beginUndoGrouping();
            m_eventGroupOpen = true;
            closeEventGroupLater();
        } else {
            m_redoStack.clear();
            pushUndo(Group{QString(), {std::move(action)}});
            return;
        }
    }
    m_open.actions.push_back(std::move(action));
}

void UndoManager::beginUndoGrouping()
{
    if (m_groupingLevel++ == 0)
        m_open = Group{};
}

void UndoManager::endUndoGrouping()
{
    if (m_groupingLevel == 0) {
        MuraLogger::warning(QStringLiteral("Undo: endUndoGrouping without an open group"));
        return;
    }
    if (--m_groupingLevel > 0)
        return;
    Group group = std::move(m_open);
    m_open = Group{};
    if (group.actions.empty())
        return; // an empty group is no step
    // A new change makes what was undone unreachable, as in every editor; undo and redo
    // themselves collect into the opposite stack and never get here.
    m_redoStack.clear();
    pushUndo(std::move(group));
}

void UndoManager::pushUndo(Group group)
{
    m_undoStack.push_back(std::move(group));
    while (m_levels > 0 && static_cast<int>(m_undoStack.size()) > m_levels)
        m_undoStack.pop_front();
}

void UndoManager::closeEventGroupLater()
{
    std::weak_ptr<bool> alive = m_alive;
    zqRunOnMainAsync([this, alive] {
        if (alive.expired())
            return;
        closeEventGroup();
        if (m_eventGroupOpen)
            closeEventGroupLater(); // an explicit group is still open inside it
    });
}

void UndoManager::closeEventGroup()
{
    if (m_groupingLevel == 1 && m_eventGroupOpen) {
        m_eventGroupOpen = false;
        endUndoGrouping();
    }
}

void UndoManager::undo()
{
    closeEventGroup();
    if (m_groupingLevel > 0) {
        MuraLogger::warning(QStringLiteral("Undo: undo with an open undo group"));
        return;
    }
    replay(m_undoStack, m_redoStack, Mode::Undoing);
}

void UndoManager::redo()
{
    closeEventGroup();
    if (m_groupingLevel > 0) {
        MuraLogger::warning(QStringLiteral("Undo: redo with an open undo group"));
        return;
    }
    replay(m_redoStack, m_undoStack, Mode::Redoing);
}

void UndoManager::replay(std::deque<Group>& from, std::deque<Group>& to, Mode mode)
{
    if (from.empty() || m_mode != Mode::Normal)
        return;
    Group group = std::move(from.back());
    from.pop_back();

    Group inverse{group.name, {}};
    m_mode = mode;
    m_replayTarget = &inverse;
    struct Restore
    {
        UndoManager* manager;
        ~Restore()
        {
            manager->m_mode = Mode::Normal;
            manager->m_replayTarget = nullptr;
        }
    } restore{this};
    for (auto it = group.actions.rbegin(); it != group.actions.rend(); ++it)
        (*it)();
    if (!inverse.actions.empty()) {
        if (&to == &m_undoStack)
            pushUndo(std::move(inverse));
        else
            to.push_back(std::move(inverse));
    }
}

bool UndoManager::canUndo() const
{
    return !m_undoStack.empty() || (m_eventGroupOpen && !m_open.actions.empty());
}

bool UndoManager::canRedo() const
{
    return !m_redoStack.empty();
}

void UndoManager::setActionName(const QString& name)
{
    if (m_replayTarget != nullptr)
        m_replayTarget->name = name;
    else if (m_groupingLevel > 0)
        m_open.name = name;
    else if (!m_undoStack.empty())
        m_undoStack.back().name = name;
}

QString UndoManager::undoActionName() const
{
    return m_undoStack.empty() ? QString() : m_undoStack.back().name;
}

QString UndoManager::redoActionName() const
{
    return m_redoStack.empty() ? QString() : m_redoStack.back().name;
}

void UndoManager::removeAllActions()
{
    m_undoStack.clear();
    m_redoStack.clear();
    m_open = Group{};
    m_groupingLevel = 0;
    m_eventGroupOpen = false;
    m_disabled = 0;
}

void UndoManager::disableUndoRegistration()
{
    ++m_disabled;
}

void UndoManager::enableUndoRegistration()
{
    if (m_disabled == 0) {
        MuraLogger::warning(QStringLiteral("Undo: enableUndoRegistration without a matching disable"));
        return;
    }
    --m_disabled;
}

void UndoManager::setLevelsOfUndo(int levels)
{
    m_levels = std::max(0, levels);
    while (m_levels > 0 && static_cast<int>(m_undoStack.size()) > m_levels)
        m_undoStack.pop_front();
}

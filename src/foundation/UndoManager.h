#pragma once

#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

// Records undo actions in groups and replays them. Undoing a group runs its actions last first;
// what they register meanwhile becomes the redo group (and the other way round), so an action that
// records its own inverse makes undo and redo symmetric. Used on one thread (the main thread).
//
// Groups are opened and closed explicitly and may nest: a nested group belongs to the outer one.
// An action registered outside any group forms a group of its own, unless groupsByEvent is on:
// then the first registration opens a group that closes when the main loop next turns.
class UndoManager
{
public:
    using Action = std::function<void()>;

    UndoManager();
    virtual ~UndoManager();
    UndoManager(const UndoManager&) = delete;
    UndoManager& operator=(const UndoManager&) = delete;

    void registerUndo(Action action);

    void beginUndoGrouping();
    void endUndoGrouping();
    int groupingLevel() const { return m_groupingLevel; }

    virtual void undo();
    virtual void redo();
    virtual bool canUndo() const;
    virtual bool canRedo() const;
    bool isUndoing() const { return m_mode == Mode::Undoing; }
    bool isRedoing() const { return m_mode == Mode::Redoing; }

    // Names the open group, or the group that would be undone next when none is open.
    void setActionName(const QString& name);
    QString undoActionName() const;
    QString redoActionName() const;

    // Clears both stacks and any open group, and enables registration again.
    virtual void removeAllActions();

    void disableUndoRegistration();
    void enableUndoRegistration();
    bool isUndoRegistrationEnabled() const { return m_disabled == 0; }

    // The most groups the undo stack keeps (0: no limit); the oldest go first.
    void setLevelsOfUndo(int levels);
    int levelsOfUndo() const { return m_levels; }

    void setGroupsByEvent(bool on) { m_groupsByEvent = on; }
    bool groupsByEvent() const { return m_groupsByEvent; }

    int undoCount() const { return static_cast<int>(m_undoStack.size()); }
    int redoCount() const { return static_cast<int>(m_redoStack.size()); }

private:
    struct Group
    {
        QString name;
        std::vector<Action> actions;
    };
    enum class Mode { Normal, Undoing, Redoing };

    void replay(std::deque<Group>& from, std::deque<Group>& to, Mode mode);
    void pushUndo(Group group);
    void closeEventGroupLater();
    void closeEventGroup();

    std::deque<Group> m_undoStack; // top at the back
    std::deque<Group> m_redoStack;
    Group m_open;
    int m_groupingLevel = 0;
    Group* m_replayTarget = nullptr; // the group collecting registrations during undo or redo
    Mode m_mode = Mode::Normal;
    int m_disabled = 0;
    int m_levels = 0;
    bool m_groupsByEvent = false;
    bool m_eventGroupOpen = false;
    std::shared_ptr<bool> m_alive;
};

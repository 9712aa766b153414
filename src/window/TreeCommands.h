#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

class ManagedObject;
class ManagedObjectContext;

// The commands of the source list: what the context menu of a row offers, which commands the
// library's settings allow, and the changes they make to the records behind the rows and to the
// settings. Each change is saved in the library's main context at once; the tree follows from the
// saves.
class TreeCommands
{
public:
    enum class Action {
        EmptyTrash,
        AddContact,
        AddCategory,
        AddTag,
        ResetRecentList,
        ResetRecentList24h,
        ToggleArchive,
        Rename,
        Delete,
    };
    struct MenuItem
    {
        QString titleKey;
        Action action;
        bool operator==(const MenuItem&) const = default;
    };

    // The context menu of the row with that uid; `hasEntity` for a row of a contact, category or
    // tag record, `archived` when that record is archived. Empty for every other row.
    static QList<MenuItem> menuFor(const QString& uid, bool hasEntity, bool archived);

    explicit TreeCommands(ManagedObjectContext* context) : m_context(context) {}

    // A flag of a settings record; `fallback` without the record or the value.
    static bool settingFlag(const ManagedObject* record, const char* key, bool fallback);

    // Whether the library's settings allow the command now, and whether its menu item is checked.
    bool isEnabled(Action action) const;
    bool isChecked(Action action) const;

    // A new contact, category or tag with an empty title, saved; its uid, or empty when it could
    // not be made or saved.
    QString addRecord(Action action);
    // The record behind a row by uid: its title (empty when none), whether it is archived.
    bool hasRecord(const QString& uid) const;
    QString recordTitle(const QString& uid) const;
    bool isArchived(const QString& uid) const;
    // Changes of that record, saved; false without the record or when the save failed.
    bool rename(const QString& uid, const QString& title);
    bool toggleArchive(const QString& uid);
    // A soft deletion; documents of a deleted contact or category lose it.
    bool deleteRecord(const QString& uid);

    // "Reset List" keeps everything imported before `now` out of the recent imports; the 24 hours
    // mode removes that limit.
    bool resetRecentList(const QDateTime& now);
    bool resetRecentList24h();
    // The per-device switch of archived records in the tree (on: left out, off: listed dimmed).
    bool showArchived() const;
    bool toggleArchiveVisibility();
    // The grouping of the journal.
    bool setJournalView(int grouping);

private:
    ManagedObjectContext* m_context;
};

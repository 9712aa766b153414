/*
 * Builds the context menus of the source list and carries out their commands on the records of one
 * managed object context. Menus depend only on the arguments, while the enabled and checked states
 * are read from the settings singleton on each call. A change fetches its record, sets one value
 * and returns the result of the save, so false can mean either no record or a failed save. Without
 * a context the queries fall back to defaults and the changes do nothing.
 */
#include "window/TreeCommands.h"

#include "model/AttributeKeys.h"
#include "model/BaseSchema.h"
#include "model/CategorySchema.h"
#include "model/ContactSchema.h"
#include "model/LocalSchema.h"
#include "model/SettingsSchema.h"
#include "model/TagSchema.h"
#include "store/ManagedObjectContext.h"

namespace {

bool flag(const ManagedObject* record, const char* key, bool fallback)
{
    return TreeCommands::settingFlag(record, key, fallback);
}

} // namespace

bool TreeCommands::settingFlag(const ManagedObject* record, const char* key, bool fallback)
{
    if (!record)
        return fallback;
    const QVariant v = record->value(QString::fromLatin1(key));
    // A stored false must win over the fallback, so only a missing or null value uses it. With
    // sShowTag stored as false, "New Tag" is disabled; with it unset, the fallback true leaves it
    // enabled.
    return v.isValid() && !v.isNull() ? v.toBool() : fallback;
}

QList<TreeCommands::MenuItem> TreeCommands::menuFor(const QString& uid, bool hasEntity, bool archived)
{
    // The fixed uids are tested before hasEntity, so these rows keep their own menu whatever the
    // caller passes for the other arguments.
    if (uid == u"journal/trash")
        return {{QStringLiteral("Empty Trash"), Action::EmptyTrash}};
    if (uid == u"contacts" || uid == u"contacts/unassigned")
        return {{QStringLiteral("New Contact"), Action::AddContact}};
    if (uid == u"categories" || uid == u"category/unassigned")
        return {{QStringLiteral("New Category"), Action::AddCategory}};
    if (uid == u"tags" || uid == u"tags/unassigned")
        return {{QStringLiteral("New Tag"), Action::AddTag}};
    if (uid == u"filter/recent")
        return {{QStringLiteral("Reset List"), Action::ResetRecentList},
                {QStringLiteral("Last 24h group"), Action::ResetRecentList24h}};
    // Archive and Unarchive share one action. The archived argument picks only the wording, and
    // toggleArchive() reads the record's state again when it runs.
    if (hasEntity)
        return {{archived ? QStringLiteral("Unarchive") : QStringLiteral("Archive"), Action::ToggleArchive},
                {QStringLiteral("Rename"), Action::Rename},
                {QStringLiteral("Delete"), Action::Delete}};
    return {};
}

bool TreeCommands::isEnabled(Action action) const
{
    // Without a context the settings are null and each flag takes its fallback, so every action
    // counts as enabled.
    const SettingsSchema* settings = m_context ? SettingsSchema::zqSingleton(m_context) : nullptr;
    switch (action) {
    case Action::AddContact: return flag(settings, "sShowContact", true);
    case Action::AddCategory: return flag(settings, "sShowCategory", true);
    case Action::AddTag: return flag(settings, "sShowTag", true);
    default: return true;
    }
}

bool TreeCommands::isChecked(Action action) const
{
    const SettingsSchema* settings = m_context ? SettingsSchema::zqSingleton(m_context) : nullptr;
    // The two recent-list items exclude each other through this one number: 0 means the 24 hours
    // mode, any other value a reset moment. A missing setting also converts to 0, so the 24 hours
    // item is the one checked by default.
    const double recent = settings ? settings->value(attr::sImportDateRecent).toDouble() : 0;
    switch (action) {
    case Action::ResetRecentList: return recent != 0;
    case Action::ResetRecentList24h: return recent == 0;
    default: return false;
    }
}

QString TreeCommands::addRecord(Action action)
{
    if (!m_context)
        return {};
    BaseSchema* record = nullptr;
    switch (action) {
    case Action::AddContact: record = BaseSchema::zqCreateRecord<ContactSchema>(m_context); break;
    case Action::AddCategory: record = BaseSchema::zqCreateRecord<CategorySchema>(m_context); break;
    case Action::AddTag: record = BaseSchema::zqCreateRecord<TagSchema>(m_context); break;
    // Any other action leaves before a record is made, and so without a save.
    default: return {};
    }
    if (!record)
        return {};
    const QString uid = record->uid();
    // The caller receives the uid only after a successful save, so a uid that is not empty names a
    // record that was stored.
    return m_context->zqSaveAndHandleError() ? uid : QString();
}

bool TreeCommands::hasRecord(const QString& uid) const
{
    // The empty uid is ruled out before the lookup, as in the methods that change a record.
    return m_context && !uid.isEmpty() && BaseSchema::zqGetRecord<BaseSchema>(m_context, uid);
}

QString TreeCommands::recordTitle(const QString& uid) const
{
    const BaseSchema* record = m_context ? BaseSchema::zqGetRecord<BaseSchema>(m_context, uid) : nullptr;
    return record ? record->value(attr::title).toString() : QString();
}

bool TreeCommands::isArchived(const QString& uid) const
{
    const BaseSchema* record = m_context ? BaseSchema::zqGetRecord<BaseSchema>(m_context, uid) : nullptr;
    // An unknown uid reads as not archived, which looks the same as an existing active record;
    // hasRecord() tells them apart.
    return record && record->zqIsArchived();
}

bool TreeCommands::rename(const QString& uid, const QString& title)
{
    BaseSchema* record = m_context && !uid.isEmpty() ? BaseSchema::zqGetRecord<BaseSchema>(m_context, uid) : nullptr;
    if (!record)
        return false;
    // The title is stored as given, even when empty. Trimming and the refusal of blank titles
    // happen in SourceTreeModel::setData(), so another caller must do its own.
    record->setValue(attr::title, title);
    return m_context->zqSaveAndHandleError();
}

bool TreeCommands::toggleArchive(const QString& uid)
{
    BaseSchema* record = m_context && !uid.isEmpty() ? BaseSchema::zqGetRecord<BaseSchema>(m_context, uid) : nullptr;
    if (!record)
        return false;
    // The new state comes from the record and not from the menu that was shown, so a second call
    // restores the first state.
    record->setZqIsArchived(!record->zqIsArchived());
    return m_context->zqSaveAndHandleError();
}

bool TreeCommands::deleteRecord(const QString& uid)
{
    BaseSchema* record = m_context && !uid.isEmpty() ? BaseSchema::zqGetRecord<BaseSchema>(m_context, uid) : nullptr;
    if (!record)
        return false;
    // The record is flagged and saved rather than removed from the context here.
    record->setZqIsDeleted(true);
    return m_context->zqSaveAndHandleError();
}

bool TreeCommands::resetRecentList(const QDateTime& now)
{
    SettingsSchema* settings = m_context ? SettingsSchema::zqSingleton(m_context) : nullptr;
    if (!settings)
        return false;
    // Whole seconds in a double: the moment is kept exactly.
    settings->setValue(attr::sImportDateRecent, double(now.toSecsSinceEpoch()));
    return m_context->zqSaveAndHandleError();
}

bool TreeCommands::resetRecentList24h()
{
    SettingsSchema* settings = m_context ? SettingsSchema::zqSingleton(m_context) : nullptr;
    if (!settings)
        return false;
    // Zero is the value isChecked() takes for the 24 hours mode, so this moves the check mark back
    // from "Reset List".
    settings->setValue(attr::sImportDateRecent, 0.0);
    return m_context->zqSaveAndHandleError();
}

bool TreeCommands::showArchived() const
{
    // The fallback must match the one in toggleArchiveVisibility(). An unset switch reads as false
    // in both, so the first toggle stores true.
    return flag(m_context ? LocalSchema::zqSingleton(m_context) : nullptr, "lShowArchived", false);
}

bool TreeCommands::toggleArchiveVisibility()
{
    LocalSchema* local = m_context ? LocalSchema::zqSingleton(m_context) : nullptr;
    if (!local)
        return false;
    // The flag is read by its string name and written through the attr key, so both must name the
    // same attribute or the switch would not flip.
    local->setValue(attr::lShowArchived, !flag(local, "lShowArchived", false));
    return m_context->zqSaveAndHandleError();
}

bool TreeCommands::setJournalView(int grouping)
{
    SettingsSchema* settings = m_context ? SettingsSchema::zqSingleton(m_context) : nullptr;
    if (!settings)
        return false;
    // The grouping is narrowed to 16 bits before it is stored, so callers must keep it within
    // -32768 to 32767.
    settings->setValue(attr::sJournalViewPerYear, qint16(grouping));
    return m_context->zqSaveAndHandleError();
}

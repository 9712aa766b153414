/*
 * Resolves the chosen uids to records in one context, changes them in place and saves once at the
 * end of the command, so a single result stands for the whole batch. Setting flags and dates goes
 * through changeEach(), where a small function per command edits one record and says whether it
 * counts; the trash commands filter on the archived state in their own loops. Commands that create
 * records answer with uids, and an empty answer means failure. validate(), records() and
 * nextToReview() only read.
 */
#include "window/DocumentCommands.h"

#include "foundation/DateUtils.h"
#include "import/DocumentJsonReader.h"
#include "library/ReferenceNumbers.h"
#include "model/AttributeKeys.h"
#include "model/DocumentSchema.h"
#include "model/SettingsSchema.h"
#include "store/ManagedObjectContext.h"
#include "window/TreeCommands.h"

#include <QFileInfo>

namespace {

// Keeps the order of `uids` and skips those without a record, so the result can be shorter than
// the choice. A null context gives an empty list.
QList<DocumentSchema*> documents(ManagedObjectContext* context, const QStringList& uids)
{
    QList<DocumentSchema*> list;
    if (!context)
        return list;
    for (const QString& uid : uids)
        if (DocumentSchema* doc = BaseSchema::zqGetRecord<DocumentSchema>(context, uid))
            list.append(doc);
    return list;
}

// Dereferences the context, so callers rule out null first. A failed save replaces the count with
// -1, the same answer they give for a null context.
int saved(ManagedObjectContext* context, int changed)
{
    return context->zqSaveAndHandleError() ? changed : -1;
}

bool isConfirmed(const DocumentSchema* doc)
{
    return doc->value(attr::confirmed).toBool();
}

// A value that is missing or can't be read as a date converts to an invalid QDateTime and so
// counts as unpaid.
bool hasPaymentDate(const DocumentSchema* doc)
{
    return doc->value(attr::paymentDate).toDateTime().isValid();
}

bool setting(ManagedObjectContext* context, const char* key)
{
    return TreeCommands::settingFlag(context ? SettingsSchema::zqSingleton(context) : nullptr, key, false);
}

// Runs `change` on each chosen document and saves; the number of documents it changed.
template <class Change>
int changeEach(ManagedObjectContext* context, const QStringList& uids, Change change)
{
    // Checked here because documents() would accept a null context but saved() would not.
    if (!context)
        return -1;
    int changed = 0;
    for (DocumentSchema* doc : documents(context, uids))
        if (change(doc))
            ++changed;
    // Saves even when `change` returned false for each record; the result is then 0, or -1 if that
    // save fails.
    return saved(context, changed);
}

} // namespace

DocumentCommands::Validation DocumentCommands::validate(const QStringList& uids) const
{
    // The first pass sorts the choice by archived state. With three documents, one of them
    // archived, archivedCount is 1 and both trash and restore are true.
    Validation v;
    for (const DocumentSchema* doc : documents(m_context, uids)) {
        v.clone = true;
        if (doc->zqIsArchived())
            ++v.archivedCount;
        else
            v.trash = true;
    }
    v.restore = v.deletePermanently = v.archivedCount > 0;
    // Must be set before the second pass, which reads it for confirmAndPaid.
    v.showConfirmAndPaid = setting(m_context, "sShowPayment");
    for (const DocumentSchema* doc : documents(m_context, uids)) {
        const bool confirmed = isConfirmed(doc);
        // The flags accumulate with |=, so one matching document is enough and later ones can't
        // clear it.
        v.confirm |= !confirmed;
        v.unconfirm |= confirmed;
        v.confirmAndPaid |= v.showConfirmAndPaid && !confirmed && doc->zqReadIsReceipt();
        v.paid |= !hasPaymentDate(doc) && doc->zqReadIsReceipt();
        v.openFile |= !doc->zqAsset().isEmpty();
        const QUrl original = doc->zqAssetOriginalFileUrl();
        // The disk is asked for each document; a URL that isn't a local file never enables the
        // command.
        v.openOriginal |= original.isLocalFile() && QFileInfo::exists(original.toLocalFile());
        const QUrl source = doc->originalSourceFileURL();
        v.sourceFiles |= source.isLocalFile() && QFileInfo::exists(source.toLocalFile());
        v.sourceAddress |= !doc->value(attr::urlString).toString().isEmpty();
    }
    return v;
}

int DocumentCommands::trash(const QStringList& uids)
{
    if (!m_context)
        return -1;
    int changed = 0;
    for (DocumentSchema* doc : documents(m_context, uids))
        if (!doc->zqIsArchived()) {
            doc->setZqIsArchived(true);
            ++changed;
        }
    return saved(m_context, changed);
}

int DocumentCommands::restore(const QStringList& uids)
{
    if (!m_context)
        return -1;
    int changed = 0;
    for (DocumentSchema* doc : documents(m_context, uids))
        if (doc->zqIsArchived()) {
            doc->setZqIsArchived(false);
            ++changed;
        }
    return saved(m_context, changed);
}

int DocumentCommands::deletePermanently(const QStringList& uids)
{
    if (!m_context)
        return -1;
    int changed = 0;
    // Records outside the trash are passed over and not counted.
    for (DocumentSchema* doc : documents(m_context, uids))
        if (doc->zqIsArchived()) {
            doc->setZqIsDeleted(true);
            ++changed;
        }
    // With nothing archived in the choice the save is skipped and the result is 0, unlike in
    // trash() and restore(), which save regardless.
    return changed ? saved(m_context, changed) : 0;
}

QStringList DocumentCommands::clone(const QStringList& uids)
{
    QStringList made;
    const QList<DocumentSchema*> originals = documents(m_context, uids);
    // Also covers a null context, since documents() then returns nothing; past this point
    // m_context can be used.
    if (originals.isEmpty())
        return made;
    for (const DocumentSchema* original : originals) {
        // The copy is made by writing the original out as JSON and reading that into a fresh
        // record, which keeps the uid reported below as its own.
        const QVariantMap json = original->toJSONObject();
        auto* copy = BaseSchema::zqCreateRecord<DocumentSchema>(m_context);
        if (!copy)
            continue;
        DocumentJsonReader::fromJSONObject(*copy, json, {false, true});
        made.append(copy->uid());
    }
    return m_context->zqSaveAndHandleError() ? made : QStringList();
}

int DocumentCommands::setCredit(const QStringList& uids, bool credit)
{
    return changeEach(m_context, uids, [credit](DocumentSchema* doc) {
        doc->setZqIsCredit(credit);
        // Counts the document even if it already had this value, so the result is the number of
        // records found, not of real differences.
        return true;
    });
}

int DocumentCommands::setDocument(const QStringList& uids)
{
    return changeEach(m_context, uids, [](DocumentSchema* doc) {
        doc->setZqIsDocument(true);
        return true;
    });
}

int DocumentCommands::markPaid(const QStringList& uids, const QDateTime& today)
{
    return changeEach(m_context, uids, [&](DocumentSchema* doc) {
        if (hasPaymentDate(doc))
            return false;
        // A given `today` wins over the document's own date. Without either there is nothing to
        // pay on, and the document is left unchanged and uncounted.
        const QDateTime date = today.isValid() ? mura::dayStart(today) : doc->value(attr::date).toDateTime();
        if (!date.isValid())
            return false;
        doc->setValue(attr::paymentDate, date);
        return true;
    });
}

int DocumentCommands::confirm(const QStringList& uids, bool paid, const QDateTime& now)
{
    SettingsSchema* settings = m_context ? SettingsSchema::zqSingleton(m_context) : nullptr;
    const bool numbered = setting(m_context, "sShowReference");
    return changeEach(m_context, uids, [&](DocumentSchema* doc) {
        if (paid && !hasPaymentDate(doc)) {
            const QDateTime date = doc->value(attr::date).toDateTime();
            // The document's own date is taken as it is, time included; only the fallback to `now`
            // is cut to the start of the day.
            doc->setValue(attr::paymentDate, date.isValid() ? date : mura::dayStart(now));
        }
        doc->setValue(attr::confirmed, true);
        // Only a null name is filled, so a document that already has one keeps it and uses up no
        // number.
        if (numbered && doc->value(attr::name).isNull()) {
            const QString number = ReferenceNumbers::nextReferenceNumber(settings, now);
            if (!number.isEmpty()) {
                doc->setValue(attr::name, number);
                // Advances the settings before the next document is handled, so that two documents
                // confirmed together don't draw the same number. An empty number leaves both the
                // name and the counter alone.
                ReferenceNumbers::advance(settings, [] {});
            }
        }
        return true;
    });
}

int DocumentCommands::unconfirm(const QStringList& uids)
{
    return changeEach(m_context, uids, [](DocumentSchema* doc) {
        doc->setValue(attr::confirmed, false);
        return true;
    });
}

int DocumentCommands::toggleStar(const QStringList& uids)
{
    return changeEach(m_context, uids, [](DocumentSchema* doc) {
        doc->setValue(attr::star, !doc->value(attr::star).toBool());
        return true;
    });
}

QString DocumentCommands::newEntry(Node node, const QString& nodeUid, bool tagged, const QDateTime& now)
{
    DocumentSchema* doc = m_context ? DocumentSchema::zqMakeDocumentSchema(m_context) : nullptr;
    if (!doc)
        return {};
    doc->setValue(attr::date, now);
    doc->setValue(attr::importGroupDate, now);
    doc->setValue(attr::busy, false);
    // Without a node uid the document is still created, just not assigned to anything.
    if (!nodeUid.isEmpty()) {
        switch (node) {
        case Node::Category: doc->assignSmartCategory(nodeUid, false); break;
        case Node::Contact: doc->assignSmartContact(nodeUid, false, true); break;
        case Node::Tag: doc->zqSetTag(nodeUid, tagged); break;
        case Node::Other: break;
        }
    }
    const QString uid = doc->uid();
    return m_context->zqSaveAndHandleError() ? uid : QString();
}

QList<DocumentSchema*> DocumentCommands::records(const QStringList& uids) const
{
    return documents(m_context, uids);
}

int DocumentCommands::nextToReview(const QVector<bool>& confirmedRows, int from)
{
    // The search includes `from` itself, which is passed over if already confirmed. A negative
    // `from` starts at 0, and one past the end goes straight to the second loop.
    for (int i = qMax(from, 0); i < confirmedRows.size(); ++i)
        if (!confirmedRows[i])
            return i;
    // Wraps round to the rows above. For rows {false, true, true} and `from` 1, the first loop
    // finds nothing and this one returns 0.
    for (int i = 0; i < confirmedRows.size(); ++i)
        if (!confirmedRows[i])
            return i;
    return -1;
}

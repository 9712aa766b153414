#pragma once

#include <QString>
#include <QStringList>

class ManagedObjectContext;

// The commands of the document list that change whether documents exist: the trash (an archived
// record), restore, permanent deletion (a soft-deleted record) and clone. Each acts on the chosen
// documents by uid in the library's main context and saves it.
class DocumentCommands
{
public:
    explicit DocumentCommands(ManagedObjectContext* context) : m_context(context) {}

    // Which commands a choice allows.
    struct Validation
    {
        bool trash = false;   // some chosen document is not in the trash
        bool restore = false; // some chosen document is in the trash
        bool deletePermanently = false;
        bool clone = false; // anything chosen
        int archivedCount = 0;
    };
    Validation validate(const QStringList& uids) const;

    // The number of documents changed; -1 when the save failed.
    int trash(const QStringList& uids);
    int restore(const QStringList& uids);
    // Only the chosen documents that are in the trash are deleted, so that a mixed choice never
    // destroys documents still in use; the alert names the count (Validation::archivedCount).
    int deletePermanently(const QStringList& uids);
    // The uids of the new documents, in order; empty when nothing was cloned or the save failed.
    QStringList clone(const QStringList& uids);

private:
    ManagedObjectContext* m_context;
};

#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

class DocumentSchema;
class ManagedObjectContext;

// The commands of the document list: those that change whether documents exist (the trash, an
// archived record; restore; permanent deletion, a soft-deleted record; clone) and those that change
// their flags and dates (income or expense, plain document, paid, confirmed with the next reference
// number, starred), and a new document. Each acts on the chosen documents by uid in the library's
// main context and saves it.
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
        bool confirm = false;        // some is not confirmed
        bool confirmAndPaid = false; // payments are shown and some unconfirmed receipt
        bool showConfirmAndPaid = false;
        bool unconfirm = false;     // some is confirmed
        bool paid = false;          // some receipt without payment date
        bool openFile = false;      // some has a file
        bool openOriginal = false;  // some has an original file that exists
        bool sourceFiles = false;   // some was imported from a file that still exists
        bool sourceAddress = false; // some was imported from a web address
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

    // Receipts of income (credit) or expense; plain documents of the library's default type.
    int setCredit(const QStringList& uids, bool credit);
    int setDocument(const QStringList& uids);
    // Documents without payment date get their own date (or, `today` given, the start of that day).
    int markPaid(const QStringList& uids, const QDateTime& today = {});
    // Confirms in the given order; with `paid`, a document without payment date is paid on its date
    // (or today without one). Where the library uses reference numbers, each document without one
    // takes the next number.
    int confirm(const QStringList& uids, bool paid, const QDateTime& now = QDateTime::currentDateTime());
    int unconfirm(const QStringList& uids);
    // Stars or unstars each chosen document.
    int toggleStar(const QStringList& uids);
    // A new document dated now, in the shown node's category or contact, or with its tag when
    // `tagged`; its uid, or empty when none was made or saved.
    enum class Node { Other, Category, Contact, Tag };
    QString newEntry(Node node, const QString& nodeUid, bool tagged,
                     const QDateTime& now = QDateTime::currentDateTimeUtc());

    // The documents, for commands that hand them on (open their files).
    QList<DocumentSchema*> records(const QStringList& uids) const;

    // The row to review after confirming: the first unconfirmed row after `from` (the last
    // selected row), else the first unconfirmed row from the top; -1 when every row is confirmed.
    static int nextToReview(const QVector<bool>& confirmedRows, int from);

private:
    ManagedObjectContext* m_context;
};

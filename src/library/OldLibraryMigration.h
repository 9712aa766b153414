#pragma once

#include "library/MigrationTransactions.h"

#include "model/OldLibraryReader.h"

#include "foundation/Result.h"

#include <QString>
#include <QVariantMap>

#include <optional>

// Why a conversion did not give a new library.
struct MigrationFailure
{
    enum class Code {
        noOldStore,          // "Database.sqlite" of the old package is not a readable file
        cannotOpenOldStore,  // the old store is damaged or of an unknown model
        cannotReadOldStore,  // a read of the old store failed part way
        cannotCreatePackage, // the new package or one of its folders cannot be made
        cannotWriteChanges,  // a transaction file cannot be encoded, written or read back
    };
    Code code = Code::noOldStore;
    QString message;
};

struct MigrationSummary
{
    QString workspaceId;
    QString clientId;
    qsizetype changes = 0; // change records written
    qint64 assets = 0;     // document files copied
};

// One conversion of a library of the previous generation into a new package: "info.json", a copy
// of "Settings.plist", the document files as assets of a client made for the conversion, and every
// category, sender (as a contact), document and tag as a change record of that client's
// transaction files (one, or several for a library too large for one). The new library's own store is then built from
// those files like that of any library opened on a computer for the first time.
//
// The old package is only read; its store is opened on a working copy. A conversion that fails
// leaves no new package behind (what was made of it goes to the trash): a library without its
// records would open as an empty one.
class OldLibraryMigration
{
public:
    OldLibraryMigration(QString oldPackage, QString newPackage);

    // Runs the conversion once; logs its progress and every failure.
    Result<MigrationSummary, MigrationFailure> migrateLibraryToNG();

    // Copies the stored file of the old package into the client's asset folder as the next asset;
    // its asset URL, or nothing (logged) when there is no storage, no uid, no such file, one of
    // fewer than 5 bytes, a file already at the target, or a failed copy. Only a copied file uses
    // up an asset number.
    std::optional<QString> copyStorage(const std::optional<OldStoredFile>& storage);

    // The change records of the old records (the document's asset URLs already copied).
    QVariantMap categoryRecord(const OldListedRecord& category) const;
    QVariantMap contactRecord(const OldListedRecord& sender) const;
    QVariantMap tagRecord(const OldListedRecord& tag) const;
    QVariantMap documentRecord(const OldDocument& document, const std::optional<QString>& asset,
                               const std::optional<QString>& assetOriginal) const;

    // The client's folders inside the new package (set once the run has made its ids).
    QString transactionFolder() const;
    QString assetFolder() const;

    // Used by tests that call copyStorage on its own.
    void setClientId(const QString& clientId) { m_clientId = clientId; }
    // Used by tests that convert into small transaction files.
    void setTransactionLimits(MigrationTransactions::Limits limits) { m_limits = limits; }

private:
    Result<MigrationSummary, MigrationFailure> run();

    QString m_oldPackage;
    QString m_newPackage;
    QString m_workspaceId;
    QString m_clientId;
    qint64 m_assetCounter = 0;
    MigrationTransactions::Limits m_limits;
};

// Whether a place chosen for the new library can take it: not the old package, nothing inside it
// and nothing that holds it (the place is emptied before the old package is read). An empty text
// when it can, else the reason to show.
QString migrationTargetProblem(const QString& oldPackage, const QString& newPackage);

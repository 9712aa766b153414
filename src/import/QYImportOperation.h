#pragma once

#include "import/ImportError.h"
#include "import/ImportSteps.h"
#include "import/QYImportSession.h"

#include "library/DuplicateCache.h"

#include "store/ManagedObjectContext.h"

#include "foundation/Operation.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <vector>

class DocumentSchema;
class FileSystem;
class QYTabrinoLibrary;

// Scratch values of one run.
struct ImportContext
{
    bool isRemoteURL = false;
    bool needsValuesFromFeatures = true;
    // The values came from an e-invoice: its XML is the record of them, and the text rendered
    // from it (or shown beside it in a PDF) only gives the document its content.
    bool valuesFromEInvoice = false;
    // Whether the feature script's answer may set the document's values.
    bool featuresGiveValues() const { return needsValuesFromFeatures && !valuesFromEInvoice; }
    std::optional<QStringList> tagNames;
    QString notes;
    std::optional<QVariantMap> features;
};

// The job that turns one item (a file, a web address, bytes of a type, or a new file for an
// existing document) into one document of the library. It works in a private child context of
// the library's main context, runs its stages with cancellation checks between them, stores the
// files through the library's asset store and saves into the main context, from where the sync
// engine writes the change for the other computers. A failure or cancellation removes the
// document it created and frees the file's duplicate reservation.
class QYImportOperation : public Operation, public std::enable_shared_from_this<QYImportOperation>
{
public:
    // nullptr without a library.
    static std::shared_ptr<QYImportOperation> create(const std::shared_ptr<QYTabrinoLibrary>& library,
                                                     ImportSteps steps = {});

    // --- Inputs, set before the operation is queued ---
    QString objectUID; // update mode: the document whose file is replaced
    QUrl url;
    QByteArray importData;
    QString importUTI;
    QYImportSessionPtr importSession;
    QString name;
    // The file system the source is read through.
    std::shared_ptr<FileSystem> fileSystem;
    // How long after a successful import the original goes to the trash.
    int trashDelayMs = 2000;
    // Something to keep while the operation is queued or runs (the end of its batch, the module's
    // job count): let go when the run ends or the queue drops the operation.
    void addHold(std::shared_ptr<void> hold) { m_holds.push_back(std::move(hold)); }

    // The document being made or updated (its uid), once there is one.
    QString documentUID() const;

    // Largest source file the import reads.
    static constexpr qint64 kMaxFileSize = 512LL * 1024 * 1024;

    // Whether a PDF's text is too short to be read: fewer than 9 ASCII letters. Such a PDF is a
    // scan; its pages are recognised.
    static bool needsRecognition(const QString& text);

protected:
    void main() override;

private:
    QYImportOperation(const std::shared_ptr<QYTabrinoLibrary>& library, ImportSteps steps);

    // The outcome of the stages: a success also when the item was skipped.
    using Stage = Result<void, ImportFailure>;

    Stage mainImport();
    Stage checkCancelled() const;
    Stage loadExistingObject();
    void loadImportData();
    void prepareDataFromURL();
    bool isDuplicate();
    bool askImportDuplicate();
    Stage createDocument();
    Stage loadLocalFileData(const QString& path);
    Stage convertByType();
    Stage importRemoteURL();
    Stage parseEInvoicePDF();
    Stage convertXMLToPDF();
    Stage convertHTMLToPDF();
    Stage runOCR();
    Stage processEmailContent();
    Stage checkWorkingBytesArePDF();
    Stage extractFeaturesAndText();
    void runFeatureScript();
    Stage handlePDFOCRIfNeeded();
    void applyFeatures();
    Stage finishDocument();
    Stage storeAssets();
    // Marks the document's text as recognised when its PDF says a recognition program made it.
    void markRecognisedTextLayer();
    Stage handleSuccessfulImport();
    void postImportNotifications(const QString& uid, bool select);
    void handleDeleteAfterImport();
    void handleImportError(const ImportFailure& failure);
    void cancelCleanup();
    // Removes the files this run stored (after a failure whose clean-up was saved).
    void removeStoredFiles();
    void cleanup();
    bool utiConforms(const QString& type) const;
    void assignGuessedContact();
    bool selectsAfterImport() const;
    // The private context, then the main context: true when both were saved.
    bool saveToMain();

    std::weak_ptr<QYTabrinoLibrary> m_library;
    ImportSteps m_steps;
    ImportContext m_context;
    ManagedObjectContextPtr m_privateMOC;
    DocumentSchema* m_doc = nullptr; // lives in m_privateMOC
    QString m_docUID;
    bool m_createdDocument = false;
    bool m_skipped = false;
    QString m_assetOriginal;
    QByteArray m_originalData;
    QString m_originalUTI;
    QByteArray m_data;
    QString m_uti;
    QString m_assetReference;
    QString m_originalReference;
    // The document's references before this run stored its files, and the files it stored.
    QString m_previousAsset;
    QString m_previousOriginal;
    QStringList m_storedReferences;
    std::optional<DuplicateCache::AssetKey> m_reservation;
    std::vector<std::shared_ptr<void>> m_holds;
};

using QYImportOperationPtr = std::shared_ptr<QYImportOperation>;

// How a notification carries a session.
Q_DECLARE_METATYPE(QYImportSessionPtr)

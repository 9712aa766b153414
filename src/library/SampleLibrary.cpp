#include "library/SampleLibrary.h"

#include "foundation/AtomicFile.h"
#include "foundation/Identifiers.h"
#include "foundation/JsonReader.h"
#include "foundation/JsonWriter.h"
#include "foundation/MuraLogger.h"
#include "foundation/OperationQueue.h"
#include "foundation/Trash.h"
#include "library/FakePdfOperation.h"
#include "library/QYTabrinoLibrary.h"
#include "model/SyncServices.h"
#include "sync/SyncInfoFile.h"
#include "sync/SyncInitialTransaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

bool failGeneration(const QString& packagePath, const QString& reason)
{
    MuraLogger::error(QStringLiteral("Error writing changes: ") + reason);
    (void)moveItemToTrash(packagePath); // a half-made sample library is not worth keeping
    return false;
}

} // namespace

bool generateFakeData(const QString& packagePath, const QString& currency, const QMap<QString, TaxRate>& taxRates,
                      const QVariantList& changes, const SampleLibrary::SampleContentSource& source, int count)
{
    const QDir package(packagePath);
    if (!QDir().mkpath(packagePath))
        return failGeneration(packagePath, QStringLiteral("could not create ") + packagePath);
    const QString workspaceId = zqUUID();
    const QString clientId = zqUUID();
    if (!writeNewInfoFile(infoFileURL(packagePath), workspaceId, clientId, currentDeviceId()))
        MuraLogger::error(QStringLiteral("Error writing changes: could not write ") + infoFileURL(packagePath));
    for (const QString& folder : {QStringLiteral("transactions"), QStringLiteral("assets")})
        if (!package.mkpath(folder + QLatin1Char('/') + clientId))
            return failGeneration(packagePath, QStringLiteral("could not create the folder ") + folder);

    QList<double> rates;
    for (const TaxRate& rate : taxRates)
        rates.append(rate.rate);
    const std::optional<QVariantMap> content = source ? source(count, currency, rates) : std::nullopt;
    const QVariant items = content ? content->value(QStringLiteral("items")) : QVariant();
    if (items.metaType().id() != QMetaType::QVariantList) {
        MuraLogger::warning(QStringLiteral("#create The sample-data script gave no records"));
        return false;
    }
    if (!transactionWriteInitalChanges(packagePath, workspaceId, clientId, changes + items.toList()))
        MuraLogger::error(QStringLiteral("Error writing changes: could not write the first transaction"));

    const QByteArray list = jsonPrettyData(*content);
    if (list.isEmpty())
        return failGeneration(packagePath, SampleLibrary::kListFileName);
    if (auto written = atomicWriteFile(package.filePath(SampleLibrary::kListFileName), list); !written)
        return failGeneration(packagePath, written.error().message);
    return true;
}

void createFakePDFFiles(QYTabrinoLibrary& library, OperationQueue* queue,
                        const SampleLibrary::SamplePdfRenderer& renderer)
{
    const QString packagePath = library.fileURL();
    if (packagePath.isEmpty())
        return;
    const QString listFile = QDir(packagePath).filePath(SampleLibrary::kListFileName);
    const QFileInfo info(listFile);
    if (!info.isFile() || !info.isReadable())
        return; // every ordinary library
    QFile file(listFile);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const JsonResult<QVariant> list = parseJson(file.readAll());
    if (!list || list->metaType().id() != QMetaType::QVariantMap)
        return;
    const QVariant pdf = list->toMap().value(QStringLiteral("pdf"));
    if (pdf.metaType().id() != QMetaType::QVariantList)
        return;
    for (const QVariant& entry : pdf.toList())
        if (entry.metaType().id() != QMetaType::QVariantMap)
            return;
    MuraLogger::debug(QStringLiteral("#create Sample invoices to render: %1").arg(pdf.toList().size()));

    auto batch = std::make_shared<FakePdfOperation::Batch>();
    batch->listFile = listFile;
    for (const QVariant& entry : pdf.toList()) {
        if (!queue) {
            batch->incomplete = true;
            continue;
        }
        if (!library.moc()) {
            MuraLogger::error(QStringLiteral("Assertion failed: Library must have a moc"));
            batch->incomplete = true;
            continue;
        }
        queue->addOperation(std::make_shared<FakePdfOperation>(library.shared_from_this(), library.moc(), entry.toMap(),
                                                               renderer, batch));
    }
    FakePdfOperation::release(*batch);
}

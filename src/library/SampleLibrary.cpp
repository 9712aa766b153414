#include "library/SampleLibrary.h"

#include "foundation/AtomicFile.h"
#include "foundation/Identifiers.h"
#include "foundation/JsonWriter.h"
#include "foundation/MuraLogger.h"
#include "foundation/Trash.h"
#include "model/SyncServices.h"
#include "sync/SyncInfoFile.h"
#include "sync/SyncInitialTransaction.h"

#include <QDir>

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
    QString error;
    if (list.isEmpty() || !atomicWriteFile(package.filePath(SampleLibrary::kListFileName), list, &error))
        return failGeneration(packagePath, error.isEmpty() ? SampleLibrary::kListFileName : error);
    return true;
}

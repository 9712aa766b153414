#include "window/PasteboardHelper.h"

#include "import/PasteboardReader.h"
#include "import/PasteboardRecords.h"
#include "import/PasteboardTypes.h"

#include "library/QYTabrinoLibrary.h"

#include "model/DocumentSchema.h"

#include "foundation/AppInfo.h"
#include "foundation/FileUtils.h"
#include "foundation/Identifiers.h"
#include "foundation/JsonWriter.h"
#include "foundation/MuraLogger.h"

#include <QMimeData>
#include <QUrl>

namespace {

struct Payloads
{
    QByteArray r1, r2, r3;
};

// A receiving library takes a record's file only from data inside the record, never from a path
// the record names; so the files travel with the records, up to this many bytes in one payload.
constexpr qint64 kMaxEmbeddedFileBytes = 32LL * 1024 * 1024;

QVariantMap withFileData(const DocumentSchema& doc, qint64& budget)
{
    QVariantMap object = doc.toJSONObject();
    QVariantMap asset = object.value(QStringLiteral("asset")).toMap();
    if (asset.isEmpty())
        return object;
    const std::optional<QByteArray> data = doc.zqAssetData();
    if (!data || data->isEmpty() || data->size() > budget) {
        MuraLogger::info(QStringLiteral("#paste record %1 travels without its file").arg(doc.uid()));
        return object;
    }
    budget -= data->size();
    asset.insert(QStringLiteral("data"), QString::fromLatin1(data->toBase64()));
    object.insert(QStringLiteral("asset"), asset);
    return object;
}

Payloads payloadsFor(const QList<const DocumentSchema*>& items, const QString& libraryUid)
{
    QVariantList first, second, third;
    qint64 budget = kMaxEmbeddedFileBytes;
    for (const DocumentSchema* doc : items) {
        first.append(PasteboardRecords::pasteboardRecord(*doc));
        second.append(PasteboardRecords::pasteboardRecord2(*doc));
        third.append(withFileData(*doc, budget));
    }
    const QString name = zqAppName();
    const QString version = zqAppVersion();
    return {
        jsonData(QVariantMap{{QStringLiteral("items"), first}}),
        jsonData(QVariantMap{{QStringLiteral("creator"), name + u' ' + version},
                             {QStringLiteral("version"), 2},
                             {QStringLiteral("items"), second}}),
        jsonData(QVariantMap{{QStringLiteral("creator"), name},
                             {QStringLiteral("creatorVersion"), version},
                             {QStringLiteral("apiVersion"), QStringLiteral("1.0")},
                             {QStringLiteral("type"), QStringLiteral("tabrino")},
                             {QStringLiteral("id"), libraryUid.isEmpty() ? zqUUID() : libraryUid},
                             {QStringLiteral("items"), third}}),
    };
}

QString currentLibraryUid()
{
    const auto library = QYTabrinoLibrary::currentLibraryQuietly();
    return library ? library->uid() : QString();
}

} // namespace

PasteboardHelper& PasteboardHelper::shared()
{
    static PasteboardHelper helper;
    return helper;
}

QStringList PasteboardHelper::supportedPasteboardTypes()
{
    return PasteboardTypes::supportedPasteboardTypes();
}

bool PasteboardHelper::containsSupportedType(const QMimeData* data)
{
    return PasteboardTypes::containsSupportedType(data);
}

bool PasteboardHelper::read(const QMimeData* data, QYTabrinoLibrary& library, QYImport* import,
                            const QString& existingObjectUID) const
{
    return PasteboardReader::read(data, library, import, existingObjectUID);
}

PasteboardItem PasteboardHelper::writerWithItem(const DocumentSchema& doc,
                                                const QList<const DocumentSchema*>& items) const
{
    // The name alone: a promised name never carries folders.
    const QString promised = doc.promisedFileName();
    PasteboardItem item;
    item.fileName = zqGetLastPathComponent(promised).value_or(promised);
    if (const QUrl url = doc.zqAssetFileUrl(); url.isValid() && !url.isEmpty())
        item.sourceUrl = url;
    const Payloads payloads = payloadsFor(items, currentLibraryUid());
    item.r1 = payloads.r1;
    item.r2 = payloads.r2;
    item.r3 = payloads.r3;
    return item;
}

std::unique_ptr<QMimeData> PasteboardHelper::mimeDataForDocuments(const QList<DocumentSchema*>& docs,
                                                                  const QYTabrinoLibrary* library) const
{
    auto data = std::make_unique<QMimeData>();
    if (docs.isEmpty())
        return data;
    const QList<const DocumentSchema*> items(docs.cbegin(), docs.cend());
    const Payloads payloads = payloadsFor(items, library ? library->uid() : QString());
    data->setData(PasteboardTypes::own1, payloads.r1);
    data->setData(PasteboardTypes::own2, payloads.r2);
    data->setData(PasteboardTypes::own3, payloads.r3);
    // Copies, never the library's own files: a receiver that moves what it was given must not take
    // a document's file out of the library.
    QList<QUrl> files;
    if (library)
        for (DocumentSchema* doc : docs)
            if (const auto path = library->zqAssetOpenInFinder(*doc))
                files.append(QUrl::fromLocalFile(*path));
    if (!files.isEmpty())
        data->setUrls(files);
    return data;
}

#include "import/PasteboardReader.h"

#include "import/BankTransactions.h"
#include "import/ImportTypes.h"
#include "import/PasteboardQuestions.h"
#include "import/PasteboardTypes.h"
#include "import/QYImport.h"

#include "library/QYTabrinoLibrary.h"

#include "model/DocumentSchema.h"

#include "foundation/JsonReader.h"
#include "foundation/MainThread.h"
#include "foundation/MuraLogger.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Notifications.h"
#include "foundation/PropertyList.h"

#include <QMimeData>
#include <QUrl>

namespace {

std::optional<QVariantMap> jsonDictionary(const QByteArray& bytes)
{
    const auto value = parseJson(bytes);
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return value->toMap();
}

// The live documents of the library that incoming records name.
int existingDocuments(const QVariantList& items, QYTabrinoLibrary& library)
{
    if (!library.moc())
        return 0;
    int count = 0;
    for (const QVariant& item : items) {
        const QVariant id = item.toMap().value(QStringLiteral("id"));
        if (id.typeId() == QMetaType::QString
            && BaseSchema::zqGetRecord<DocumentSchema>(library.moc().get(), id.toString()))
            ++count;
    }
    return count;
}

// Records of this program, possibly from another library.
void readOwnRecords(const QVariantMap& envelope, QYTabrinoLibrary& library, QYImport& import,
                    const QYImportSessionPtr& session)
{
    MuraLogger::info(QStringLiteral("#paste from Tabrino"));
    const QVariant id = envelope.value(QStringLiteral("id"));
    const QVariant items = envelope.value(QStringLiteral("items"));
    if (id.typeId() != QMetaType::QString || items.typeId() != QMetaType::QVariantList)
        return;
    const QVariantList list = items.toList();
    if (!std::all_of(list.cbegin(), list.cend(),
                     [](const QVariant& item) { return item.typeId() == QMetaType::QVariantMap; }))
        return;
    // Documents dropped or pasted into the library they came from are not copied again.
    if (id.toString() == library.uid())
        return;
    // Records of another library never change this library's documents unless the user says so;
    // deleted documents are never brought back (the import leaves them alone).
    const int existing = existingDocuments(list, library);
    if (existing == 0) {
        for (const QVariant& item : list)
            import.addImportWithJson(item, session);
        return;
    }
    // The question waits until the drop has been answered: a dialog inside a drop holds up the
    // program the drag came from.
    zqRunOnMainAsync([weakImport = std::weak_ptr<QYImport>(import.shared_from_this()), list, session, existing] {
        const auto import = weakImport.lock();
        if (!import || !import->library())
            return;
        const auto questions = pasteboardQuestions();
        session->allowRecordUpdates = questions && questions->askReplaceDocuments(existing);
        MuraLogger::info(QStringLiteral("#paste %1 records name existing documents; replace: %2")
                             .arg(existing)
                             .arg(session->allowRecordUpdates ? QStringLiteral("yes") : QStringLiteral("no")));
        for (const QVariant& item : list)
            import->addImportWithJson(item, session);
    });
}

void readTransactions(const QByteArray& bytes, QYImport& import, const QYImportSessionPtr& session)
{
    MuraLogger::info(QStringLiteral("#paste from MoneyMoney"));
    const auto payload = jsonDictionary(bytes);
    const QVariant transactions = payload ? payload->value(QStringLiteral("transactions")) : QVariant();
    const QVariantList list = transactions.toList();
    const bool dictionaries = transactions.typeId() == QMetaType::QVariantList
                              && std::all_of(list.cbegin(), list.cend(), [](const QVariant& item) {
                                     return item.typeId() == QMetaType::QVariantMap;
                                 });
    if (!dictionaries) {
        // The payload itself may hold account data: only its size goes into the log.
        MuraLogger::warning(
            QStringLiteral("#paste Unexpected MoneyMoney pasteboard format: %1 bytes").arg(bytes.size()));
        return;
    }
    BankTransactions::importMoneyMoneyTransactions(list, import, session);
}

bool isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

} // namespace

QList<PasteboardEntry> PasteboardReader::entriesOf(const QMimeData& data)
{
    PasteboardEntry first;
    QList<PasteboardEntry> further;
    for (const QString& format : data.formats()) {
        if (format == PasteboardTypes::uriList) {
            const QList<QUrl> urls = data.urls();
            for (qsizetype i = 0; i < urls.size(); ++i) {
                const QByteArray line = urls[i].toEncoded();
                if (i == 0) {
                    first.types.append(format);
                    first.data.insert(format, line);
                } else {
                    further.append({{format}, {{format, line}}});
                }
            }
            continue;
        }
        first.types.append(format);
        first.data.insert(format, data.data(format));
    }
    further.prepend(first);
    return further;
}

bool PasteboardReader::read(const QMimeData* data, QYTabrinoLibrary& library, QYImport* import,
                            const QString& existingObjectUID)
{
    return read(data ? std::optional(entriesOf(*data)) : std::nullopt, library, import, existingObjectUID);
}

bool PasteboardReader::read(const std::optional<QList<PasteboardEntry>>& entries, QYTabrinoLibrary& library,
                            QYImport* import, const QString& existingObjectUID)
{
    MuraLogger::info(QStringLiteral("#paste Pasteboard: ") + library.logPrefix());
    if (!import) {
        MuraLogger::warning(QStringLiteral("#paste No import module available"));
        return false;
    }
    if (!entries) {
        MuraLogger::warning(QStringLiteral("#paste No pasteboard items found"));
        return false;
    }
    auto session = std::make_shared<QYImportSession>();
    session->isManualMode = true;
    if (existingObjectUID.isEmpty())
        NotificationCenter::defaultCenter().postValueOnMain(NOTIFICATION_shouldSelectTreeNode,
                                                            QStringLiteral("filter/recent"));

    QList<QUrl> urls;
    bool taken = false;
    for (const PasteboardEntry& entry : *entries) {
        MuraLogger::info(QStringLiteral("#paste Pasteboard item: ") + entry.types.join(QStringLiteral(", ")));
        if (entry.has(PasteboardTypes::own3)) {
            if (const auto envelope = jsonDictionary(entry.value(PasteboardTypes::own3))) {
                readOwnRecords(*envelope, library, *import, session);
                return true;
            }
        }
        if (entry.has(PasteboardTypes::grandTotal)) {
            if (const auto records = PropertyList::parse(entry.value(PasteboardTypes::grandTotal))) {
                MuraLogger::info(QStringLiteral("#paste from GrandTotal"));
                import->importFromGrandTotal(*records, true);
                return true;
            }
        }
        if (entry.has(PasteboardTypes::moneyMoney)) {
            readTransactions(entry.value(PasteboardTypes::moneyMoney), *import, session);
            return true;
        }
        if (entry.has(PasteboardTypes::pdf)) {
            session->isSidecarMode = false; // there is no hand-over from a tablet on this platform
            MuraLogger::info(QStringLiteral("#paste from PDF with isSidecarMode=false"));
            import->addImport(entry.value(PasteboardTypes::pdf), ImportTypes::kPDF, session);
            taken = true;
            continue;
        }
        if (entry.has(PasteboardTypes::png)) {
            MuraLogger::info(QStringLiteral("#paste from PNG"));
            import->addImport(entry.value(PasteboardTypes::png), ImportTypes::kPNG, session);
            taken = true;
            continue;
        }
        if (entry.has(PasteboardTypes::jpeg)) {
            MuraLogger::info(QStringLiteral("#paste from JPG"));
            import->addImport(entry.value(PasteboardTypes::jpeg), ImportTypes::kJPEG, session);
            taken = true;
            continue;
        }
        if (entry.has(PasteboardTypes::tiff)) {
            MuraLogger::info(QStringLiteral("#paste from TIFF"));
            import->addImport(entry.value(PasteboardTypes::tiff), ImportTypes::kTIFF, session);
            taken = true;
            continue;
        }
        if (entry.has(PasteboardTypes::uriList)) {
            const QUrl url = QUrl::fromEncoded(entry.value(PasteboardTypes::uriList).trimmed(), QUrl::StrictMode);
            if (url.isValid() && url.isLocalFile()) {
                MuraLogger::info(QStringLiteral("#paste from fileUrl"));
                MuraLogger::debug(QStringLiteral("#paste fileUrl=") + url.toString());
                urls.append(url);
                taken = true;
                continue;
            }
            if (url.isValid() && isWebAddress(url)) {
                MuraLogger::info(QStringLiteral("#paste from generic URL"));
                MuraLogger::debug(QStringLiteral("#paste URL=") + url.toString());
                urls.append(url);
                taken = true;
                continue;
            }
        }
        if (entry.has(PasteboardTypes::mailMessage)) {
            MuraLogger::info(QStringLiteral("#paste from mail message"));
            import->addImport(entry.value(PasteboardTypes::mailMessage), ImportTypes::kEmailMessage, session);
            taken = true;
            continue;
        }
        MuraLogger::warning(QStringLiteral("#paste Unsupported pasteboard type(s): ")
                            + entry.types.join(QStringLiteral(", ")));
    }
    if (urls.isEmpty())
        return taken;
    if (existingObjectUID.isEmpty())
        import->addImportWithUrls(urls, session);
    else
        import->addImportWithUrl(urls.first(), session, existingObjectUID);
    return taken;
}

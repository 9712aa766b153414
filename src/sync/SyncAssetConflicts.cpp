#include "sync/SyncAssetConflicts.h"

#include "sync/SyncAssetUrl.h"
#include "sync/SyncOwnAssets.h"

#include "model/AttributeKeys.h"
#include "model/BaseSchema.h"
#include "model/DocumentSchema.h"

#include "foundation/FileSystem.h"
#include "foundation/MuraLogger.h"

#include "store/AttributeDescription.h"
#include "store/FetchRequest.h"
#include "store/ManagedObjectContext.h"
#include "store/Predicate.h"

#include <QMap>

namespace {

// The references of documents (deleted ones included: the trash gives them back) that name the
// file `own` with its checksum, each with the uids of the documents naming it.
QMap<QString, QStringList> referencesTo(ManagedObjectContext& moc, const SyncOwnAssets::Written& own)
{
    const QString prefix =
        QStringLiteral("asset:///") + own.clientId + QLatin1Char('/') + QString::number(own.index) + QLatin1Char('/');
    const auto rows = moc.executeValuesFetch(
        FetchRequest(QString::fromUtf16(DocumentSchema::kEntityName),
                     Predicate::withFormat(QStringLiteral("asset BEGINSWITH %@ OR assetOriginal BEGINSWITH %@"), prefix,
                                           prefix)),
        {attr::uid, attr::asset, attr::assetOriginal});
    QMap<QString, QStringList> references;
    if (!rows) {
        ManagedObjectContext::handleError(rows.error());
        return references;
    }
    for (const QVector<QVariant>& values : *rows) {
        const QString uid = AttributeDescription::textOf(values[0]);
        for (int column : {1, 2}) {
            const QString reference = AttributeDescription::textOf(values[column]);
            if (!reference.startsWith(prefix))
                continue;
            const auto parts = assetInfoFromAssetUrl(reference);
            // Only the documents of this computer's bytes: the other computer's name the same
            // number with the checksum of the file in place.
            if (!parts || parts->clientId != own.clientId || parts->index != own.index
                || parts->checksum != own.checksum || uid.isEmpty())
                continue;
            QStringList& uids = references[reference];
            if (!uids.contains(uid))
                uids.append(uid);
        }
    }
    return references;
}

} // namespace

SyncAssetConflicts::SyncAssetConflicts(SyncOwnAssets& own, FileSystem& files, Store store)
    : m_own(own), m_files(files), m_store(std::move(store))
{
}

std::optional<QByteArray> SyncAssetConflicts::contentIf(const QString& path, qint64 size, const QString& checksum) const
{
    const FileStat stat = m_files.stat(path);
    if (!stat.isFile() || stat.isLink || stat.size != size)
        return std::nullopt;
    QByteArray data;
    if (!m_files.readFile(path, size, data).ok() || assetInfo(data).checksum != checksum)
        return std::nullopt;
    return data;
}

bool SyncAssetConflicts::holds(const QString& path, qint64 size, const QString& checksum) const
{
    return contentIf(path, size, checksum).has_value();
}

QList<SyncAssetMove> SyncAssetConflicts::mend(const SyncConflictCopyList& keptBeside, ManagedObjectContext& moc)
{
    QMap<QString, QStringList> copiesOf; // original to its copies, in a fixed order
    for (const auto& [copy, original] : keptBeside)
        copiesOf[SyncOwnAssets::key(original)].append(copy);
    for (QStringList& copies : copiesOf)
        copies.removeDuplicates();

    QList<SyncAssetMove> moves;
    for (auto it = copiesOf.cbegin(); it != copiesOf.cend(); ++it) {
        const QString& original = it.key();
        const auto own = m_own.find(original);
        if (!own)
            continue; // a file of another computer
        if (holds(original, own->size, own->checksum)) {
            // This computer's bytes kept their place: the copy is the other computer's, which mends
            // its own documents, and the place stays settled.
            m_own.forget(original);
            continue;
        }
        std::optional<QByteArray> bytes;
        for (const QString& copy : it.value())
            if ((bytes = contentIf(copy, own->size, own->checksum)))
                break;
        if (!bytes)
            continue;
        const QMap<QString, QStringList> references = referencesTo(moc, *own);
        bool done = true;
        for (auto reference = references.cbegin(); reference != references.cend(); ++reference) {
            const auto parts = assetInfoFromAssetUrl(reference.key());
            const AssetInfo info{own->size, parts->type, parts->name, own->checksum};
            const std::optional<QString> stored = m_store(*bytes, info);
            if (!stored) {
                MuraLogger::warning(QStringLiteral("#sync Could not store again the file of ") + reference.key()
                                    + QStringLiteral(", which another computer's version replaced"));
                done = false;
                continue;
            }
            MuraLogger::warning(QStringLiteral("#sync Asset %1 of client %2 holds another computer's file; ")
                                    .arg(own->index)
                                    .arg(own->clientId)
                                + QStringLiteral("this computer's, kept beside it, is stored again as ") + *stored
                                + QStringLiteral(" for %1 document(s)").arg(reference.value().size()));
            moves.append({reference.key(), *stored, reference.value()});
        }
        // Looked at no more once its documents have their own file (or none names it).
        if (done)
            m_own.forget(original);
    }
    return moves;
}

int SyncAssetConflicts::pointDocuments(ManagedObjectContext& moc, const QList<SyncAssetMove>& moves)
{
    int changed = 0;
    for (const SyncAssetMove& move : moves) {
        for (const QString& uid : move.uids) {
            auto* document = BaseSchema::zqGetRecordForce<DocumentSchema>(&moc, uid);
            if (!document)
                continue;
            // A reference changed meanwhile (a new file of the user's) stays.
            if (document->zqAsset() == move.from) {
                document->setZqAsset(move.to);
                ++changed;
            }
            if (document->zqAssetOriginal() == move.from) {
                document->setZqAssetOriginal(move.to);
                ++changed;
            }
        }
    }
    return changed;
}

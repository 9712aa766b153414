// The import of JSON records: JSON files and the records other entries hand over.
#include "import/QYImport.h"

#include "import/DocumentJsonReader.h"
#include "import/ImportBlockJob.h"

#include "library/DocumentExchangeRates.h"
#include "library/QYExchangeRate.h"
#include "library/QYTabrinoLibrary.h"

#include "model/AttributeKeys.h"
#include "model/DocumentSchema.h"

#include "foundation/FileSystem.h"
#include "foundation/JsonReader.h"
#include "foundation/Localization.h"
#include "foundation/MainThread.h"
#include "foundation/MuraLogger.h"

#include <QFileInfo>

namespace {

constexpr qint64 kMaxJsonFileSize = 64LL * 1024 * 1024;

// The record reduced to what marks a duplicate: its duplicate-control keys, and no field.
QVariantMap duplicateMarkOnly(const QVariantMap& object)
{
    QVariantMap mark;
    for (const QString& key :
         {QStringLiteral("onDuplicateSkip"), QStringLiteral("onDuplicateUnarchive"), QStringLiteral("onDuplicateFlag")})
        if (object.contains(key))
            mark.insert(key, object.value(key));
    mark.insert(QStringLiteral("onDuplicateIncludeKeys"), QVariantList{});
    return mark;
}

bool skipsDuplicates(const QVariantMap& object)
{
    const QVariant skip = object.value(QStringLiteral("onDuplicateSkip"));
    return skip.typeId() == QMetaType::Bool && skip.toBool();
}

} // namespace

void QYImport::importJSONFile(const QString& path, const QYImportSessionPtr& session)
{
    QByteArray data;
    const FileResult<void> status = FileSystem::local()->readFile(path, kMaxJsonFileSize, data);
    const QString fileName = QFileInfo(path).fileName();
    if (!status.ok()) {
        MuraLogger::warning(QStringLiteral("Failed to read JSON file, error: ") + status.error().message);
        session->addErrorMessage(fileName + QStringLiteral(": ") + status.error().message);
        return;
    }
    const auto value = parseJson(data);
    if (!value) {
        // A file the user dropped that is no JSON is told, not passed over.
        MuraLogger::warning(QStringLiteral("#import JSON file does not parse"));
        session->addErrorMessage(fileName + QStringLiteral(": ") + value.error().message);
        return;
    }
    addImportWithJson(*value, session);
}

void QYImport::addImportWithJson(const QVariant& value, const QYImportSessionPtr& session)
{
    if (value.typeId() == QMetaType::QVariantList) {
        for (const QVariant& element : value.toList())
            addImportWithJson(element, session);
        return;
    }
    if (value.typeId() != QMetaType::QVariantMap) {
        MuraLogger::warning(QStringLiteral("Unexpected JSON object to import ")
                            + QString::fromLatin1(value.typeName()));
        return;
    }
    const QVariantMap object = value.toMap();
    const QVariant id = object.value(QStringLiteral("id"));
    if (id.typeId() != QMetaType::QString || id.toString().isEmpty()) {
        MuraLogger::warning(QStringLiteral("#import JSON record without id"));
        session->addErrorMessage(QStringLiteral("Unknown: ") + QStringLiteral("record without id"));
        return;
    }
    std::weak_ptr<QYImport> weakSelf = weak_from_this();
    auto job = std::make_shared<ImportBlockJob>([weakSelf, object, uid = id.toString(), session] {
        if (const auto self = weakSelf.lock())
            self->importJSONRecord(object, uid, session);
    });
    enqueue(job, session);
}

void QYImport::importJSONRecord(const QVariantMap& object, const QString& uid, const QYImportSessionPtr& session)
{
    const auto lib = library();
    if (!lib || !lib->moc())
        return;
    auto priv = lib->moc()->zqPrivateMOC();
    priv->setChangeOrigin(ChangeOrigin::Import);
    bool changed = false;
    QString notice;
    priv->performAndWait([&] {
        auto* doc = BaseSchema::zqGetRecordForce<DocumentSchema>(priv.get(), uid);
        const bool found = doc != nullptr;
        const QString name = found && !doc->title().isEmpty() ? doc->title() : uid;
        if (found && doc->zqIsDeleted()) {
            // A record from outside never brings a document back from the bin.
            MuraLogger::info(QStringLiteral("#import record ") + uid + QStringLiteral(" is in the bin; left there"));
            notice = name + QStringLiteral(": ") + lc(QStringLiteral("in the bin; left there"));
            return;
        }
        if (found && skipsDuplicates(object)) {
            notice = name + QStringLiteral(": ") + lc(QStringLiteral("already in the library; skipped"));
            return;
        }
        if (!doc)
            doc = DocumentSchema::zqMakeDocumentSchema(priv.get());
        if (!doc)
            return;
        doc->setValue(attr::uid, uid);
        doc->setValue(attr::importGroupDate, session->date());
        if (found && !session->allowRecordUpdates) {
            // Nor does it overwrite one, unless the entry that made the batch trusts it: the
            // document is marked as a duplicate, its values stay.
            MuraLogger::info(QStringLiteral("#import record ") + uid + QStringLiteral(" exists; marked, values kept"));
            DocumentJsonReader::fromJSONObject(*doc, duplicateMarkOnly(object),
                                               {.isDuplicate = true, .trusted = false});
            notice = name + QStringLiteral(": ")
                     + lc(QStringLiteral("already in the library; marked as a duplicate, its values left unchanged"));
        } else {
            DocumentJsonReader::fromJSONObject(
                *doc, object, {.isDuplicate = found, .trusted = false, .localPdfFiles = session->localPdfFiles});
            if (found)
                notice = name + QStringLiteral(": ") + lc(QStringLiteral("updated"));
        }
        changed = true;
    });
    if (!notice.isEmpty() && !changed)
        session->addNotice(notice);
    if (!changed)
        return;
    // Through the module's save, like every other job of the queue: a save that did not reach
    // the store is an error of the batch, never a record taken in.
    const bool saved = m_steps.save ? m_steps.save->saveToMain(*priv) : priv->zqSaveToParent();
    if (!saved) {
        session->addErrorMessage(uid + QStringLiteral(": ") + QStringLiteral("The document could not be saved"));
        return;
    }
    if (!notice.isEmpty())
        session->addNotice(notice);
    zqRunOnMainAsync([weakLib = std::weak_ptr<QYTabrinoLibrary>(lib), uid] {
        const auto lib = weakLib.lock();
        if (!lib || !lib->moc())
            return;
        if (auto* doc = BaseSchema::zqGetRecord<DocumentSchema>(lib->moc().get(), uid);
            doc && !doc->isDefaultCurrency()) {
            DocumentExchangeRateRecord record(*doc);
            QYExchangeRate::shared().asyncUpdateExchangeRateForDocument(
                record, DocumentExchangeRateContext::forContext(*lib->moc()));
        }
    });
}

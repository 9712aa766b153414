#include "model/DocumentTypeSchema.h"

#include "foundation/Localization.h"
#include "model/AttributeKeys.h"

DocumentTypeSchema* DocumentTypeSchema::zqDefault(ManagedObjectContext* moc)
{
    if (!moc)
        return nullptr;
    DocumentTypeSchema* record = nullptr;
    moc->performAndWait([&] {
        const QString uid = QString::fromUtf16(kDefaultUid);
        record = zqGetRecordForce<DocumentTypeSchema>(moc, uid);
        if (record)
            return;
        record = zqCreateRecord<DocumentTypeSchema>(moc, uid, lc(QStringLiteral("documenttype.default")));
        if (record)
            record->setValue(attr::name, QStringLiteral("document"));
    });
    return record;
}

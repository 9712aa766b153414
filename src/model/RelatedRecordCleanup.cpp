#include "model/RelatedRecordCleanup.h"

#include "model/BaseSchema.h"
#include "model/DocumentSchema.h"
#include "store/Predicate.h"

void clearDocumentReferences(BaseSchema& record, const QString& documentKey)
{
    const QString uid = record.uid();
    if (uid.isEmpty())
        return;
    const auto documents =
        BaseSchema::fetchDirect(record.managedObjectContext(), QString::fromUtf16(DocumentSchema::kEntityName),
                                Predicate::parse(QStringLiteral("%K == %@"), {documentKey, uid}));
    if (!documents)
        return;
    for (ManagedObject* document : *documents)
        document->setValue(documentKey, QVariant());
}

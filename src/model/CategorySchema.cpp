#include "model/CategorySchema.h"

#include "model/AttributeKeys.h"
#include "model/RecordJson.h"
#include "model/RelatedRecordCleanup.h"

void CategorySchema::setZqIsDeleted(bool deleted)
{
    BaseSchema::setZqIsDeleted(deleted);
    // Only a deletion unlinks the documents: a restore must not drop links made meanwhile.
    if (deleted)
        clearDocumentReferences(*this, attr::category);
}

QVariantMap CategorySchema::toJSONObject() const
{
    return recordIdTitleJSONObject(*this);
}

#include "model/ContactSchema.h"

#include "model/AttributeKeys.h"
#include "model/RecordJson.h"
#include "model/RelatedRecordCleanup.h"

void ContactSchema::setZqIsDeleted(bool deleted)
{
    BaseSchema::setZqIsDeleted(deleted);
    // Only a deletion unlinks the documents: a restore must not drop links made meanwhile.
    if (deleted)
        clearDocumentReferences(*this, attr::contact);
}

QVariantMap ContactSchema::toJSONObject() const
{
    return recordIdTitleJSONObject(*this);
}

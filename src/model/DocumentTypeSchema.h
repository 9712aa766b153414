#pragma once

#include "model/BaseSchema.h"

// The kind of a plain document without amounts; documents hold its uid in `doctype`.
class DocumentTypeSchema : public BaseSchema
{
public:
    static constexpr const char16_t* kEntityName = u"DocumentTypeSchema";
    static constexpr const char16_t* kDefaultUid = u"d0c5d0c5d0c5d0c5d0c5d0c5d0c5d0c5";
    using BaseSchema::BaseSchema;

    // The default document type, created (not saved) when missing; runs on the context's queue
    // itself and may be called from any thread.
    static DocumentTypeSchema* zqDefault(ManagedObjectContext* moc);
};

#pragma once

#include "model/BaseSchema.h"

// An observed import folder of one computer (`did` names the computer).
class SourceSchema : public BaseSchema
{
public:
    static constexpr const char16_t* kEntityName = u"SourceSchema";
    using BaseSchema::BaseSchema;

    void awakeFromInsert() override;
};

#include "model/SourceSchema.h"

#include "model/AttributeKeys.h"
#include "model/SyncServices.h"

void SourceSchema::awakeFromInsert()
{
    BaseSchema::awakeFromInsert();
    setDefault(attr::did, currentDeviceId());
}

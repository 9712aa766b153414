#include "model/SourceSchema.h"

#include "model/SyncServices.h"

void SourceSchema::awakeFromInsert()
{
    BaseSchema::awakeFromInsert();
    setDefault(QStringLiteral("did"), currentDeviceId());
}

#pragma once

#include "foundation/ServiceSlot.h"

#include <QString>

class DocumentSchema;

// What the records need of import and analysis. Import registers one object.
class ImportServices
{
public:
    virtual ~ImportServices() = default;
    // The text fingerprint of the document's content ("" when it has none).
    virtual QString tokenStringForPosition(const DocumentSchema& document) = 0;
};

// The registration point: ServiceSlot<ImportServices>::shared().set(...); records answer as without it when empty.
inline std::shared_ptr<ImportServices> zqImportServices() { return ServiceSlot<ImportServices>::shared().get(); }

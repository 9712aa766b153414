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

// Registered at start-up (ServiceSlot); records answer as without it when none is.
inline std::shared_ptr<ImportServices> importServices()
{
    return ServiceSlot<ImportServices>::get();
}

#pragma once

#include "foundation/ServiceSlot.h"

#include <QString>

#include <optional>

class DocumentSchema;

// What the records need of export: the token templates of the settings. Export registers one object.
class ExportServices
{
public:
    virtual ~ExportServices() = default;
    // The stored template evaluated for the document, each value made safe for one file name
    // while a "/" of the template separates folders; white space collapsed and trimmed; nothing
    // when the template does not decode or the result is empty.
    virtual std::optional<QString> filePathForObject(const DocumentSchema& document, const QString& storedTemplate) = 0;
    // The same as one line of text (the transfer reason).
    virtual std::optional<QString> stringForObject(const DocumentSchema& document, const QString& storedTemplate) = 0;
};

// Registered at start-up (ServiceSlot); records answer as without it when none is.
inline std::shared_ptr<ExportServices> exportServices()
{
    return ServiceSlot<ExportServices>::get();
}

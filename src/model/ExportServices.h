#pragma once

#include "foundation/ServiceSlot.h"

#include <QString>
#include <QVariantList>

#include <optional>

class DocumentSchema;

// What the records need of export: the token templates of the settings. Export registers one object.
class ExportServices
{
public:
    virtual ~ExportServices() = default;
    // The token template a stored template text encodes, or nothing when it cannot be decoded.
    virtual std::optional<QVariantList> unserializeTemplate(const QString& text) = 0;
    // The template evaluated for the document (token values safe for file names), white space
    // collapsed and trimmed; nothing when the result is empty.
    virtual std::optional<QString> filePathForObject(const DocumentSchema& document,
                                                     const QVariantList& tokenTemplate) = 0;
};

// Registered at start-up (ServiceSlot); records answer as without it when none is.
inline std::shared_ptr<ExportServices> zqExportServices()
{
    return ServiceSlot<ExportServices>::get();
}

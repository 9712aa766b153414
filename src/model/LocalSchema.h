#pragma once

#include "model/BaseSchema.h"

#include <QVariant>

// This computer's settings record inside the library; its uid is the device id.
class LocalSchema : public BaseSchema
{
public:
    static constexpr const char16_t* kEntityName = u"LocalSchema";
    using BaseSchema::BaseSchema;

    // The record of this computer (deleted ones included), created and saved at once when missing.
    // Any thread: the work runs on the context's queue.
    static LocalSchema* zqSingleton(ManagedObjectContext* moc);

    // Column configurations as JSON values (nothing when absent or unreadable). The setters store
    // sorted-key JSON text, nothing for an invalid value, and do not save.
    QVariant zqReportColumns() const;
    void setZqReportColumns(const QVariant& columns);
    QVariant zqExportColumns() const;
    void setZqExportColumns(const QVariant& columns);

    static QStringList keyPathsForValuesAffecting(const QString& key);

private:
    QVariant jsonText(const QString& key) const;
    void setJsonText(const QString& key, const QVariant& value);
};

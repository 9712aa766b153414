#include "model/RecordJson.h"

#include "model/BaseSchema.h"

namespace {

QVariant nullMarkerOr(const QString& text)
{
    return text.isNull() ? QVariant::fromValue(nullptr) : QVariant(text);
}

} // namespace

QVariantMap recordIdTitleJSONObject(const BaseSchema& record)
{
    return {{QStringLiteral("id"), nullMarkerOr(record.uid())},
            {QStringLiteral("title"), nullMarkerOr(record.title())}};
}

#include "model/RecordJson.h"

#include "model/BaseSchema.h"
#include "store/AttributeDescription.h"

namespace {

QVariant nullMarkerOr(const QString& text)
{
    return text.isNull() ? QVariant::fromValue(nullptr) : QVariant(text);
}

} // namespace

QVariantMap recordIdTitleJSONObject(const BaseSchema& record)
{
    return {{QStringLiteral("id"), nullMarkerOr(record.uid())}, {QStringLiteral("title"), nullMarkerOr(record.title())}};
}

QVariant withoutAbsentValues(const QVariant& value)
{
    if (value.typeId() == QMetaType::QVariantMap) {
        QVariantMap out;
        const QVariantMap in = value.toMap();
        for (auto it = in.cbegin(); it != in.cend(); ++it)
            if (!AttributeDescription::isAbsent(it.value()))
                out.insert(it.key(), withoutAbsentValues(it.value()));
        return out;
    }
    if (value.typeId() == QMetaType::QVariantList) {
        QVariantList out;
        for (const QVariant& element : value.toList())
            if (!AttributeDescription::isAbsent(element))
                out.append(withoutAbsentValues(element));
        return out;
    }
    return value;
}

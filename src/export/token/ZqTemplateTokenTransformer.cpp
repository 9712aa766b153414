#include "export/token/ZqTemplateTokenTransformer.h"

#include "export/token/QYToken.h"

QVariant ZqTemplateTokenTransformer::transformedValue(const QVariant& value) const
{
    if (value.typeId() != QMetaType::QString)
        return {};
    const std::optional<StoredTemplateValue> decoded = zqTabrinoDataUnserialize(value.toString());
    return decoded ? QVariant::fromValue(*decoded) : QVariant();
}

QVariant ZqTemplateTokenTransformer::reverseTransformedValue(const QVariant& value) const
{
    StoredTemplateValue root;
    if (value.metaType() == QMetaType::fromType<TokenTemplate>())
        root = value.value<TokenTemplate>();
    else if (value.metaType() == QMetaType::fromType<StoredTemplateValue>())
        root = value.value<StoredTemplateValue>();
    else
        return QString();
    return std::visit(
        [](const auto& held) -> QString {
            using Held = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<Held, TokenTemplate>)
                return zqTabrinoDataSerialize(held);
            else
                return held ? zqTabrinoDataSerialize(*held) : QString();
        },
        root);
}

#include "export/token/QYTokenTransformer.h"

#include "export/token/QYToken.h"
#include "export/token/ZqTemplateTokenTransformer.h"

QVariant QYTokenTransformer::transformedValue(const QVariant& value) const
{
    const QVariant decoded = ZqTemplateTokenTransformer().transformedValue(value);
    if (decoded.metaType() != QMetaType::fromType<StoredTemplateValue>())
        return {};
    const StoredTemplateValue root = decoded.value<StoredTemplateValue>();
    // A single copied token is no template and has no line.
    const auto* elements = std::get_if<TokenTemplate>(&root);
    return elements ? QVariant(applyFormat(*elements)) : QVariant();
}

QVariant QYTokenTransformer::reverseTransformedValue(const QVariant& value) const
{
    return value.toString();
}

QString QYTokenTransformer::applyFormat(const TokenTemplate& elements)
{
    QString line;
    for (const TemplateElement& element : elements) {
        if (const auto* text = std::get_if<QString>(&element))
            line += *text;
        else if (const auto& token = std::get<std::shared_ptr<QYToken>>(element))
            line += token->sampleString();
    }
    return line;
}

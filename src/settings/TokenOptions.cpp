#include "settings/TokenOptions.h"

#include "export/token/TemplateStorage.h"

#include <QMimeData>

namespace TokenOptions {

bool hasMenu(const QYToken& token)
{
    return !token.options().isEmpty();
}

QList<TokenOption> menuEntries(const QYToken& token)
{
    const QList<TokenOption> options = token.options();
    return options.size() < 2 ? QList<TokenOption>() : options;
}

bool isChecked(const QYToken& token, const TokenOption& entry)
{
    return token.option() && *token.option() == entry.id;
}

QString displayString(const QYToken& token)
{
    const QList<TokenOption> options = token.options();
    if (options.isEmpty())
        return token.shownTitle();
    for (qsizetype i = 0; i < options.size(); ++i) {
        if (token.option() && options.at(i).id == *token.option()) {
            if (i > 0 && !options.at(i).title.isEmpty())
                return QStringLiteral("%1 (%2)").arg(token.shownTitle(), options.at(i).title);
            break;
        }
    }
    return token.shownTitle();
}

QMimeData* mimeData(const TokenTemplate& elements)
{
    auto* data = new QMimeData;
    data->setData(kMimeType, zqTabrinoDataSerialize(elements).toUtf8());
    return data;
}

std::optional<TokenTemplate> elements(const QMimeData& data)
{
    if (!data.hasFormat(kMimeType))
        return std::nullopt;
    const auto value = zqTabrinoDataUnserialize(QString::fromUtf8(data.data(kMimeType)));
    if (!value)
        return std::nullopt;
    if (const auto* list = std::get_if<TokenTemplate>(&*value))
        return *list;
    return TokenTemplate{std::get<std::shared_ptr<QYToken>>(*value)};
}

} // namespace TokenOptions

/*
 * Builds each default template from tokens and typed separators and returns it in serialized form,
 * ready to be stored. Nothing is cached: titles are translated on each call, so a stored template
 * keeps the language of the moment it was made.
 */
#include "export/token/DefaultTemplates.h"

#include "export/token/QYToken.h"
#include "export/token/TemplateStorage.h"

#include "foundation/Localization.h"

namespace {

// `kind` must be a name QYToken::make() knows; any other gives a null token. The title and key
// literals are read as Latin-1.
std::shared_ptr<QYToken> token(const char* kind, const char* title, const char* key,
                               std::optional<QString> option = std::nullopt)
{
    return QYToken::make(QString::fromLatin1(kind), lc(QString::fromLatin1(title)), QString::fromLatin1(key),
                         std::move(option));
}

} // namespace

namespace DefaultTemplates {

QString defaultTemplateReference()
{
    return zqTabrinoDataSerialize(TokenTemplate{token("QYTokenCounter", "Counter", "counter")});
}

QString defaultTemplateExport()
{
    // The "/" is typed text, so filePathForObject() keeps it as a folder step: category "Rent" and
    // contact "Landlord" give a folder "Rent" holding a name of date, "Landlord" and short ID
    // joined by "-".
    return zqTabrinoDataSerialize(TokenTemplate{token("QYToken", "Category", "category"), QStringLiteral("/"),
                                                token("QYTokenDate", "Date", "date", QStringLiteral("iso")),
                                                QStringLiteral("-"), token("QYToken", "Contact", "contact"),
                                                QStringLiteral("-"),
                                                token("QYTokenUID", "Unique ID", "uid", QStringLiteral("short"))});
}

QString defaultTemplatePDFTopLeft()
{
    return zqTabrinoDataSerialize(TokenTemplate{token("QYToken", "Reference", "name")});
}

QString defaultTemplatePDFTopRight()
{
    return zqTabrinoDataSerialize(TokenTemplate{token("QYTokenDate", "Date", "date", QStringLiteral("iso"))});
}

QString defaultTemplatePDFBottomLeft()
{
    // Shares the bank reason template, so a change there changes this corner too.
    return defaultTemplateBankReason();
}

QString defaultTemplatePDFBottomRight()
{
    return zqTabrinoDataSerialize(TokenTemplate{token("QYTokenAmount", "Amount", "gross")});
}

QString defaultTemplateBankReason()
{
    return zqTabrinoDataSerialize(TokenTemplate{token("QYToken", "Title", "title")});
}

} // namespace DefaultTemplates

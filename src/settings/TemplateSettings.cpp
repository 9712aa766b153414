#include "settings/TemplateSettings.h"

#include "export/token/DefaultTemplates.h"
#include "export/token/QYToken.h"

#include "model/SettingsSchema.h"

#include "foundation/Localization.h"

namespace {

std::shared_ptr<QYToken> token(const char* kind, const char* title, const char* key)
{
    return QYToken::make(QString::fromLatin1(kind), lc(QString::fromLatin1(title)), QString::fromLatin1(key));
}

} // namespace

namespace TemplateSettings {

TokenTemplate templateTokenPalette()
{
    const QList<std::shared_ptr<QYToken>> tokens{token("QYToken", "Reference", "name"),
                                                 token("QYToken", "Title", "title"),
                                                 token("QYTokenDate", "Date", "date"),
                                                 token("QYTokenAmount", "Amount", "gross"),
                                                 token("QYTokenNet", "Net", "net"),
                                                 token("QYTokenTax", "Tax", "tax"),
                                                 token("QYTokenCurrency", "Currency", "currencyCode"),
                                                 token("QYToken", "Contact", "contact"),
                                                 token("QYToken", "Category", "category"),
                                                 token("QYTokenTags", "Tags", "tags"),
                                                 token("QYToken", "Notes", "notes"),
                                                 token("QYTokenDate", "Payment Date", "paymentDate"),
                                                 token("QYTokenUID", "Unique ID", "uid")};
    TokenTemplate palette;
    for (const auto& t : tokens) {
        if (!palette.isEmpty())
            palette.append(QStringLiteral(" "));
        palette.append(t);
    }
    return palette;
}

TokenTemplate referenceTokenPalette()
{
    return {token("QYTokenCounter", "Counter", "counter"), token("QYTokenDate", "Current Date", "today")};
}

const QList<Template>& exportTemplates()
{
    using namespace DefaultTemplates;
    static const QList<Template> list{
        {QStringLiteral("sTemplateExport"), QStringLiteral("s.templateExport"), &defaultTemplateExport},
        {QStringLiteral("sTemplatePDFTopLeft"), QStringLiteral("s.templatePDFTopLeft"), &defaultTemplatePDFTopLeft},
        {QStringLiteral("sTemplatePDFTopRight"), QStringLiteral("s.templatePDFTopRight"), &defaultTemplatePDFTopRight},
        {QStringLiteral("sTemplatePDFBottomLeft"), QStringLiteral("s.templatePDFBottomLeft"),
         &defaultTemplatePDFBottomLeft},
        {QStringLiteral("sTemplatePDFBottomRight"), QStringLiteral("s.templatePDFBottomRight"),
         &defaultTemplatePDFBottomRight},
        {QStringLiteral("sTemplateBankReason"), QStringLiteral("s.templateBankReason"), &defaultTemplateBankReason},
    };
    return list;
}

const Template& referenceTemplate()
{
    static const Template reference{QStringLiteral("sTemplateReference"), QStringLiteral("s.templateReference"),
                                    &DefaultTemplates::defaultTemplateReference};
    return reference;
}

void reset(SettingsSchema& settings, const Template& which)
{
    settings.setValue(which.attribute, which.makeDefault());
}

} // namespace TemplateSettings

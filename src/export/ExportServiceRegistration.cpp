#include "export/ExportServiceRegistration.h"

#include "export/token/DefaultTemplates.h"
#include "export/token/DocumentTokenObject.h"
#include "export/token/QYToken.h"
#include "export/token/TemplateStorage.h"

#include "library/LibraryTemplates.h"
#include "model/ExportServices.h"

namespace {

class TokenTemplates : public LibraryTemplates
{
public:
    QString defaultTemplate(DefaultTemplate kind) override
    {
        using namespace DefaultTemplates;
        switch (kind) {
        case DefaultTemplate::Reference: return defaultTemplateReference();
        case DefaultTemplate::Export: return defaultTemplateExport();
        case DefaultTemplate::PDFTopRight: return defaultTemplatePDFTopRight();
        case DefaultTemplate::PDFBottomRight: return defaultTemplatePDFBottomRight();
        case DefaultTemplate::BankReason: return defaultTemplateBankReason();
        case DefaultTemplate::PDFTopLeft: return defaultTemplatePDFTopLeft();
        case DefaultTemplate::PDFBottomLeft: return defaultTemplatePDFBottomLeft();
        }
        return {};
    }
    std::optional<QString> stringForObject(const QVariantMap& object, const QString& templateText) override
    {
        return QYToken::stringForObject(MapTokenObject(object), templateText);
    }
    std::optional<QString> storedTemplateInCurrentForm(const QString& templateText) override
    {
        return zqTemplateInCurrentForm(templateText);
    }
};

class DocumentTemplates : public ExportServices
{
public:
    std::optional<QString> filePathForObject(const DocumentSchema& document, const QString& storedTemplate) override
    {
        return QYToken::filePathForObject(DocumentTokenObject(document), storedTemplate);
    }
    std::optional<QString> stringForObject(const DocumentSchema& document, const QString& storedTemplate) override
    {
        return QYToken::stringForObject(DocumentTokenObject(document), storedTemplate);
    }
};

} // namespace

void registerExportServices()
{
    ServiceSlot<LibraryTemplates>::set(std::make_shared<TokenTemplates>());
    ServiceSlot<ExportServices>::set(std::make_shared<DocumentTemplates>());
}

void unregisterExportServices()
{
    ServiceSlot<ExportServices>::set(nullptr);
    ServiceSlot<LibraryTemplates>::set(nullptr);
}

#include "export/ExportServiceRegistration.h"

#include "export/token/DefaultTemplates.h"
#include "export/token/DocumentTokenObject.h"
#include "export/token/QYToken.h"
#include "export/token/TemplateStorage.h"

#include "library/LibraryTemplates.h"
#include "model/ExportServices.h"

#include <mutex>
#include <optional>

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

// Names and texts of many documents are asked for with the same stored template (a report of
// 100,000 rows, an export): it is parsed once, not once for each document.
class DocumentTemplates : public ExportServices
{
public:
    std::optional<QString> filePathForObject(const DocumentSchema& document, const QString& storedTemplate) override
    {
        const auto tokenTemplate = parsed(storedTemplate);
        return tokenTemplate ? QYToken::filePathForObject(DocumentTokenObject(document), *tokenTemplate) : std::nullopt;
    }
    std::optional<QString> stringForObject(const DocumentSchema& document, const QString& storedTemplate) override
    {
        const auto tokenTemplate = parsed(storedTemplate);
        return tokenTemplate ? QYToken::stringForObject(DocumentTokenObject(document), *tokenTemplate) : std::nullopt;
    }

private:
    std::optional<TokenTemplate> parsed(const QString& storedTemplate)
    {
        std::lock_guard lock(m_lock);
        if (!m_stored || *m_stored != storedTemplate) {
            m_parsed = zqTemplateUnserialize(storedTemplate);
            m_stored = storedTemplate;
        }
        return m_parsed;
    }

    std::mutex m_lock;
    std::optional<QString> m_stored; // the last template asked for, and what it parsed to
    std::optional<TokenTemplate> m_parsed;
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

#include "detail/ScriptFoundSource.h"

#include "import/script/JavascriptFeaturesAPI.h"

PdfPageCache::FoundSource ScriptFoundSource::make(const QString& scriptsFolder)
{
    // A host per page: it borrows one of the process's script engines only while it reads.
    return [scriptsFolder](const SmartPDFPage::Ptr& page) -> std::optional<QVariantMap> {
        return JavascriptFeaturesAPI(scriptsFolder).parseFeaturesFromPdfPage(page, nullptr);
    };
}

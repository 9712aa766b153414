#include "detail/ScriptFoundSource.h"

#include "import/script/JavascriptFeaturesAPI.h"

#include <memory>
#include <mutex>

PdfPageCache::FoundSource ScriptFoundSource::make(const QString& scriptsFolder)
{
    struct Shared
    {
        std::mutex mutex;
        std::unique_ptr<JavascriptFeaturesAPI> api;
    };
    auto shared = std::make_shared<Shared>();
    return [scriptsFolder, shared](const SmartPDFPage::Ptr& page) -> std::optional<QVariantMap> {
        const std::lock_guard lock(shared->mutex);
        if (!shared->api)
            shared->api = std::make_unique<JavascriptFeaturesAPI>(scriptsFolder);
        return shared->api->parseFeaturesFromPdfPage(page, nullptr);
    };
}

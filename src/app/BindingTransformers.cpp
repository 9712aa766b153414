/*
 * Puts three factories into the registry, each under the name a binding asks for. A factory builds
 * a fresh transformer when it runs.
 */
#include "app/BindingTransformers.h"

#include "detail/ZqTagsTransformer.h"
#include "export/token/QYTokenTransformer.h"
#include "export/token/ZqTemplateTokenTransformer.h"
#include "library/QYTabrinoLibrary.h"

#include "foundation/ValueTransformerRegistry.h"

void bindingtransformers::registerAll()
{
    ValueTransformerRegistry::registerTransformer(QStringLiteral("ZqTagsTransformer"), [] {
        // The getter looks the library up whenever it is called, so a transformer made earlier
        // follows a change of library; it gives null when none is open.
        return std::make_unique<ZqTagsTransformer>([]() -> ManagedObjectContext* {
            const auto library = QYTabrinoLibrary::currentLibraryQuietly();
            return library ? library->moc().get() : nullptr;
        });
    });
    ValueTransformerRegistry::registerTransformer(ZqTemplateTokenTransformer::kName,
                                                  [] { return std::make_unique<ZqTemplateTokenTransformer>(); });
    ValueTransformerRegistry::registerTransformer(QYTokenTransformer::kName,
                                                  [] { return std::make_unique<QYTokenTransformer>(); });
}

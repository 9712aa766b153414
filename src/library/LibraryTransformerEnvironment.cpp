#include "library/LibraryTransformerEnvironment.h"

#include "library/QYTabrinoLibrary.h"

#include "model/AttributeKeys.h"
#include "model/SettingsSchema.h"

bool LibraryTransformerEnvironment::dateFormatMDY() const
{
    const auto library = QYTabrinoLibrary::currentLibraryQuietly();
    if (!library || !library->isOpen())
        return false;
    const SettingsSchema* settings = library->settingsShare();
    return settings && settings->flagValue(attr::sFeatureDateFormatMDY).value_or(false);
}

QString LibraryTransformerEnvironment::currency() const
{
    const auto library = QYTabrinoLibrary::currentLibraryQuietly();
    if (!library || !library->isOpen())
        return {};
    return library->currency();
}

#include "import/ImportServiceRegistration.h"

#include "import/DesktopNotifier.h"
#include "import/analyze/ClassifierServices.h"

#include "foundation/ServiceSlot.h"

void registerImportServices()
{
    ServiceSlot<ImportServices>::set(std::make_shared<ClassifierServices>());
    ServiceSlot<ImportNotifier>::set(std::make_shared<DesktopNotifier>());
}

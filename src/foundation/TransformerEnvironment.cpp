/*
 * Forwards both calls to the ServiceSlot of this interface; current() gives null while nothing is
 * registered, so callers must check.
 */
#include "foundation/TransformerEnvironment.h"

#include "foundation/ServiceSlot.h"

void TransformerEnvironment::setCurrent(std::shared_ptr<TransformerEnvironment> environment)
{
    ServiceSlot<TransformerEnvironment>::shared().set(std::move(environment));
}

std::shared_ptr<TransformerEnvironment> TransformerEnvironment::current()
{
    return ServiceSlot<TransformerEnvironment>::shared().get();
}

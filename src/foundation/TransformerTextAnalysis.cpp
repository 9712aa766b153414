/*
 * Keeps the registered text finders in the ServiceSlot of this interface; callers of current()
 * must expect null when there are none.
 */
#include "foundation/TransformerTextAnalysis.h"

#include "foundation/ServiceSlot.h"

void TransformerTextAnalysis::setCurrent(std::shared_ptr<TransformerTextAnalysis> analysis)
{
    ServiceSlot<TransformerTextAnalysis>::shared().set(std::move(analysis));
}

std::shared_ptr<TransformerTextAnalysis> TransformerTextAnalysis::current()
{
    return ServiceSlot<TransformerTextAnalysis>::shared().get();
}

#include "library/LibraryServicesBridge.h"

#include "library/DocumentExchangeRates.h"
#include "library/QYExchangeRate.h"
#include "library/QYTabrinoLibrary.h"

#include "model/DocumentSchema.h"

LibraryServices::Library* LibraryServicesBridge::currentLibrary()
{
    // The document controller owns the library; the pointer is used on the main thread at once.
    return QYTabrinoLibrary::currentLibraryQuietly().get();
}

void LibraryServicesBridge::asyncUpdateExchangeRateForDocument(DocumentSchema& document)
{
    ManagedObjectContext* context = document.managedObjectContext();
    if (!context)
        return;
    DocumentExchangeRateRecord record(document);
    QYExchangeRate::shared().asyncUpdateExchangeRateForDocument(record,
                                                                DocumentExchangeRateContext::forContext(*context));
}

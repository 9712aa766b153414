#pragma once

#include "model/LibraryServices.h"

// The open library as the records reach it: the current library document, and the exchange-rate
// updater for documents.
class LibraryServicesBridge : public LibraryServices
{
public:
    Library* currentLibrary() override;
    void asyncUpdateExchangeRateForDocument(DocumentSchema& document) override;
};

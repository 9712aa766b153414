#pragma once

#include <QString>

#include <functional>

class ExchangeRateDocument;

// The store context that holds a document record, as the exchange-rate updater needs it.
class ExchangeRateDocumentContext
{
public:
    virtual ~ExchangeRateDocumentContext() = default;

    // Runs the block on the context's queue and waits for it (at once when already there).
    virtual void performBlockAndWait(const std::function<void()>& block) = 0;
    // The live (not soft-deleted) document with this uid; valid inside a block only.
    virtual ExchangeRateDocument* liveDocument(const QString& uid) = 0;
    // Saves the context; a failure is logged by the context itself.
    virtual void saveAndHandleError() = 0;
};

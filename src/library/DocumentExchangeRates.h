#pragma once

#include "library/ExchangeRateDocument.h"
#include "library/ExchangeRateDocumentContext.h"

#include "store/ManagedObjectContext.h"

#include <memory>
#include <optional>

class DocumentSchema;

// A document record as the exchange-rate updater reads and writes it.
class DocumentExchangeRateRecord : public ExchangeRateDocument
{
public:
    explicit DocumentExchangeRateRecord(DocumentSchema& document) : m_document(document) {}

    QString uid() const override;
    QString currencyCode() const override;
    QString defaultCurrencyCode() const override;
    std::optional<QDateTime> date() const override;
    std::optional<Decimal> gross() const override;
    void setExchangeRate(const Decimal& rate, const QDateTime& rateDate, const Decimal& amount) override;

private:
    DocumentSchema& m_document;
};

// A store context as the updater reaches it. One per context, kept in the context's user info, so
// that it ends with the context and a late rate finds it gone.
class DocumentExchangeRateContext : public ExchangeRateDocumentContext
{
public:
    explicit DocumentExchangeRateContext(const ManagedObjectContextPtr& context) : m_context(context) {}

    static std::shared_ptr<DocumentExchangeRateContext> forContext(ManagedObjectContext& context);

    void performBlockAndWait(const std::function<void()>& block) override;
    ExchangeRateDocument* liveDocument(const QString& uid) override;
    void saveAndHandleError() override;

private:
    std::weak_ptr<ManagedObjectContext> m_context;
    std::optional<DocumentExchangeRateRecord> m_current;
};

Q_DECLARE_METATYPE(std::shared_ptr<DocumentExchangeRateContext>)

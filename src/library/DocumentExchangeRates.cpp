/*
 * Adapts stored documents to what the exchange rate code works with. A record maps its calls to
 * the attributes of one document, and the context finds records by uid, runs blocks and saves. One
 * adapter is kept in each managed object context's user info and refers back to it weakly, so its
 * calls do nothing once that context is gone.
 */
#include "library/DocumentExchangeRates.h"

#include "model/AttributeKeys.h"
#include "model/DocumentSchema.h"

namespace {
const QString kContextKey = QStringLiteral("exchangeRateContext");
}

QString DocumentExchangeRateRecord::uid() const
{
    return m_document.uid();
}

QString DocumentExchangeRateRecord::currencyCode() const
{
    return m_document.stringValue(attr::currencyCode);
}

QString DocumentExchangeRateRecord::defaultCurrencyCode() const
{
    return m_document.defaultCurrencyCode();
}

std::optional<QDateTime> DocumentExchangeRateRecord::date() const
{
    const QDateTime date = m_document.dateValue(attr::date);
    return date.isValid() ? std::optional<QDateTime>(date) : std::nullopt;
}

std::optional<Decimal> DocumentExchangeRateRecord::gross() const
{
    return m_document.decimalValue(attr::gross);
}

void DocumentExchangeRateRecord::setExchangeRate(const Decimal& rate, const QDateTime& rateDate, const Decimal& amount)
{
    // Sets the values on the document without saving; saveAndHandleError() is a separate step.
    m_document.setValue(attr::exchangeRate, QVariant::fromValue(rate));
    m_document.setValue(attr::exchangeRateDate, rateDate);
    m_document.setValue(attr::amount, QVariant::fromValue(amount));
}

std::shared_ptr<DocumentExchangeRateContext> DocumentExchangeRateContext::forContext(ManagedObjectContext& context)
{
    // A missing entry converts to a null pointer, which leads to the creation below.
    auto existing = context.userInfoValue(kContextKey).value<std::shared_ptr<DocumentExchangeRateContext>>();
    if (existing)
        return existing;
    // shared_from_this() requires that a shared_ptr already owns the context.
    auto created = std::make_shared<DocumentExchangeRateContext>(context.shared_from_this());
    context.setUserInfoValue(kContextKey, QVariant::fromValue(created));
    return created;
}

void DocumentExchangeRateContext::performBlockAndWait(const std::function<void()>& block)
{
    // When the context is gone the block does not run, and the caller is not told.
    if (auto context = m_context.lock())
        context->performAndWait(block);
}

ExchangeRateDocument* DocumentExchangeRateContext::liveDocument(const QString& uid)
{
    // The returned pointer refers to m_current, so each call ends the previous record, even when
    // the new uid is not found.
    m_current.reset();
    auto context = m_context.lock();
    if (!context)
        return nullptr;
    DocumentSchema* document = BaseSchema::zqGetRecord<DocumentSchema>(context.get(), uid);
    if (!document)
        return nullptr;
    m_current.emplace(*document);
    return &*m_current;
}

void DocumentExchangeRateContext::saveAndHandleError()
{
    if (auto context = m_context.lock())
        context->zqSaveAndHandleError();
}

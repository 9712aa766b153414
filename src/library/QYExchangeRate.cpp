#include "library/QYExchangeRate.h"

#include "foundation/Executor.h"
#include "foundation/MuraLogger.h"
#include "library/ExchangeRateDocument.h"
#include "library/ExchangeRateDocumentContext.h"
#include "library/ExchangeRateService.h"

namespace {

QString uidText(const QString& uid)
{
    return uid.isNull() ? QStringLiteral("nil") : uid;
}

} // namespace

QYExchangeRate& QYExchangeRate::shared()
{
    static QYExchangeRate instance(ExchangeRateService::shared());
    return instance;
}

QYExchangeRate::QYExchangeRate(ExchangeRateService& exchangeService) : m_exchangeService(exchangeService)
{
}

QDateTime QYExchangeRate::lookupDate(const std::optional<QDateTime>& documentDate)
{
    if (documentDate && documentDate->isValid())
        return *documentDate;
    return QDate::currentDate().startOfDay();
}

Decimal QYExchangeRate::convertedAmount(const std::optional<Decimal>& gross, const Decimal& rate)
{
    return (gross.value_or(Decimal()) * rate).rounded(2, Decimal::RoundingMode::Plain);
}

bool QYExchangeRate::updateExchangeRateFromCache(ExchangeRateDocument& document)
{
    const QString defaultCode = document.defaultCurrencyCode();
    const QDateTime date = lookupDate(document.date());
    const QString code = document.currencyCode();
    if (code.isEmpty() || code == defaultCode)
        return true;
    const auto rate = m_exchangeService.cachedExchangeRate(code, defaultCode, date);
    if (!rate)
        return false;
    document.setExchangeRate(*rate, date, convertedAmount(document.gross(), *rate));
    MuraLogger::info(QStringLiteral("#exchange Updated exchange rate for document ID: ") + uidText(document.uid())
                     + QStringLiteral(" from ") + code + QStringLiteral(" to ") + defaultCode
                     + QStringLiteral(" with rate: ") + rate->toString());
    return true;
}

void QYExchangeRate::asyncUpdateExchangeRateForDocument(ExchangeRateDocument& document,
                                                        std::weak_ptr<ExchangeRateDocumentContext> context)
{
    const QString defaultCode = document.defaultCurrencyCode();
    const QString code = document.currencyCode();
    const QString uid = document.uid();
    if (code.isEmpty() || code == defaultCode || uid.isEmpty()) {
        MuraLogger::info(QStringLiteral("#exchange No exchange rate update needed for document with ID: ")
                         + uidText(uid));
        return;
    }
    const std::optional<QDateTime> documentDate = document.date();
    const QDateTime date = lookupDate(documentDate);

    // Only the request's values travel with the fetch, never the record itself.
    auto write = [context = std::move(context), uid, code, defaultCode, documentDate,
                  date](const ExchangeRateResult& result) {
        if (!result.ok()) {
            MuraLogger::warning(QStringLiteral("#exchange Error updating exchange rate for document ID: ") + uid
                                + QStringLiteral(" - ") + result.error().errorDescription());
            return;
        }
        const auto target = context.lock();
        if (!target) {
            MuraLogger::warning(QStringLiteral("Weak managed object context is nil"));
            return;
        }
        const Decimal rate = result.value().rate;
        target->performBlockAndWait([&] {
            ExchangeRateDocument* doc = target->liveDocument(uid);
            if (!doc) {
                MuraLogger::warning(QStringLiteral("#exchange Document not found for ID: ") + uid);
                return;
            }
            if (doc->currencyCode() != code || doc->defaultCurrencyCode() != defaultCode
                || doc->date() != documentDate) {
                MuraLogger::info(QStringLiteral("#exchange Dropped outdated exchange rate for document ID: ") + uid
                                 + QStringLiteral(" from ") + code + QStringLiteral(" to ") + defaultCode);
                return;
            }
            doc->setExchangeRate(rate, date, convertedAmount(doc->gross(), rate));
            MuraLogger::info(QStringLiteral("#exchange Asynchronously updated exchange rate for document ID: ") + uid
                             + QStringLiteral(" from ") + code + QStringLiteral(" to ") + defaultCode
                             + QStringLiteral(" with rate: ") + rate.toString());
            target->saveAndHandleError();
        });
    };
    // The service answers on its network thread; the write may wait for the context's queue (the
    // main thread), so it runs on a pool thread and never holds up other fetches.
    m_exchangeService.fetchExchangeRate(code, defaultCode, date,
                                        [write = std::move(write)](const ExchangeRateResult& result) {
                                            Executor::store().start([write, result] { write(result); });
                                        });
}

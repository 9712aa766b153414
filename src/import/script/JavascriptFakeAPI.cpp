/*
 * Asks the sample-data script for its content through one synchronous call, passing the language
 * code fixed at construction, which falls back to the system locale's when none is given.
 */
#include "import/script/JavascriptFakeAPI.h"

#include "import/script/LanguageCode.h"

JavascriptFakeAPI::JavascriptFakeAPI(const QString& scriptsFolder, std::chrono::milliseconds timeLimit,
                                     QString languageCode)
    : JavascriptApi(QStringLiteral("dump03"), QStringLiteral("js-fake"), scriptsFolder, timeLimit),
      m_languageCode(languageCode.isEmpty() ? scriptLanguageCode() : std::move(languageCode))
{
}

std::optional<QVariantMap> JavascriptFakeAPI::createFakeContent(int count, const QString& currency,
                                                                const QList<double>& taxRates)
{
    // The rates are boxed one by one so that they travel as a single nested list, the third of
    // four arguments.
    QVariantList rates;
    for (const double rate : taxRates)
        rates.append(rate);
    return call(methodName, {count, m_languageCode, rates, currency});
}

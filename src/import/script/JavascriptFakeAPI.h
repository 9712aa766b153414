#pragma once

#include "import/script/JavascriptApi.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// The host side of the sample-data script ("dump03", "js-fake"): asks it for the records and
// invoices of a sample library in the user's language.
class JavascriptFakeAPI : public JavascriptApi
{
public:
    explicit JavascriptFakeAPI(const QString& scriptsFolder, std::chrono::milliseconds timeLimit = kDefaultTimeLimit,
                               QString languageCode = {});

    const QString methodName = QStringLiteral("hostSyncCreateFakeContent");

    // {"items": change records, "pdf": invoices}, or nothing. A synchronous call on this thread.
    std::optional<QVariantMap> createFakeContent(int count, const QString& currency, const QList<double>& taxRates);

private:
    const QString m_languageCode;
};

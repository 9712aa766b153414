/*
 * Builds the configuration the feature script needs from a library's settings, and passes it with
 * a document's JSON to one of two entry functions. The import path first has a source turn the PDF
 * into words and text on the main thread, then calls the script and demands an explicit success.
 * The overloads for extracted documents encode them to JSON and join the same byte-based paths.
 * Input that is empty, unreadable or refused gives nothing and is not sent to the script.
 */
#include "import/script/JavascriptFeaturesAPI.h"

#include "foundation/AppInfo.h"
#include "foundation/JsonWriter.h"
#include "foundation/MainThread.h"
#include "foundation/MuraLogger.h"
#include "import/script/FoundDocumentSource.h"
#include "import/script/PopulateDoc.h"
#include "model/AttributeKeys.h"
#include "model/SettingsSchema.h"

#include <QLocale>

namespace {

// Only the starting value for a configuration: a library's own currency replaces it. A locale that
// names no currency, such as the C locale, gives USD.
QString localeCurrency()
{
    const QString code = QLocale::system().currencySymbol(QLocale::CurrencyIsoCode);
    return code.isEmpty() ? QStringLiteral("USD") : code;
}

} // namespace

JavascriptFeaturesAPI::JavascriptFeaturesAPI(const QString& scriptsFolder, std::chrono::milliseconds timeLimit)
    : JavascriptApi(QStringLiteral("dump02"), QStringLiteral("js-features"), scriptsFolder, timeLimit)
{
}

// Each value starts with a default that holds without a library or without its settings: no tax
// rates, the locale's currency, day before month, no page limit. All five keys are therefore
// present in the map in every case.
QVariantMap JavascriptFeaturesAPI::featuresConfiguration(LibraryServices::Library* library)
{
    QVariantList taxRates;
    QString currency = localeCurrency();
    bool preferMDY = false;
    // A null value keeps the "maxPages" key in the map when there are no settings to read it from.
    QVariant maxPages = QVariant::fromValue(nullptr);
    if (library) {
        currency = library->currency();
        if (SettingsSchema* settings = library->settingsShare()) {
            // The rates stay Decimal inside the variants; they are not turned into doubles here.
            for (const Decimal& rate : settings->zqTaxRatesList())
                taxRates.append(QVariant::fromValue(rate));
            preferMDY = settings->flagValue(attr::sFeatureDateFormatMDY).value_or(false);
            maxPages = settings->zqFeaturePages();
        }
    }
    return {
        {QStringLiteral("taxRates"), taxRates},   {QStringLiteral("currency"), currency},
        {QStringLiteral("preferMDY"), preferMDY}, {QStringLiteral("maxPages"), maxPages},
        {QStringLiteral("debug"), zqIsDebug()},
    };
}

// Picks its two values out of the full configuration, so both entry functions are given the same
// date order and debug flag for a library.
QVariantMap JavascriptFeaturesAPI::foundConfiguration(LibraryServices::Library* library)
{
    const QVariantMap all = featuresConfiguration(library);
    return {{QStringLiteral("preferMDY"), all.value(QStringLiteral("preferMDY"))},
            {QStringLiteral("debug"), all.value(QStringLiteral("debug"))}};
}

std::optional<QVariantMap> JavascriptFeaturesAPI::parseFeatures(const QByteArray& documentJson,
                                                                LibraryServices::Library* library)
{
    const QString json = QString::fromUtf8(documentJson);
    const QVariantMap config = featuresConfiguration(library);
    // The flag is read back from the configuration, so the host logs exactly when the script is
    // told to debug.
    const bool debug = config.value(QStringLiteral("debug")).toBool();
    if (debug) {
        MuraLogger::debug(QStringLiteral("#js parseFeatures Config: ") + zqJSONString(config));
        // The document's text holds bank details: its size only, even at debug level.
        MuraLogger::debug(QStringLiteral("#js parseFeatures JSON: %1 characters").arg(json.size()));
    }
    // The answer goes back as the script gave it, even when it reports no success; callers that
    // need success check it themselves.
    std::optional<QVariantMap> answer = call(methodName, {json, config});
    if (debug && answer)
        MuraLogger::debug(QStringLiteral("#js parseFeatures JSON: ")
                          + describeInfoForDebug(answer->value(QStringLiteral("info")).toMap()));
    return answer;
}

// Works in stages that each can end the import: extraction, the test for blank text, the script
// call, and the check of its answer. Only the last stage's answer is changed, by adding the text.
std::optional<QVariantMap> JavascriptFeaturesAPI::parseFeaturesForImport(const QByteArray& pdf,
                                                                         LibraryServices::Library* library,
                                                                         FoundDocumentSource& source)
{
    if (pdf.isEmpty()) {
        MuraLogger::warning(QStringLiteral("#js parseFeaturesForImport: Input data is empty"));
        return std::nullopt;
    }
    // The extraction runs on the main thread while this one waits, which is why the lambda can
    // capture the local arguments by reference.
    const std::optional<FoundDocumentSource::Extracted> extracted =
        zqRunOnMainActorSync([&] { return source.extract(pdf, kImportPageCount); });
    if (!extracted) {
        MuraLogger::warning(
            QStringLiteral("#js parseFeaturesForImport: Failed to extract SmartFoundDocument from PDF data"));
        return std::nullopt;
    }
    // Only text that is present and blank stops here, for example a few spaces and line breaks. A
    // document whose text is not set at all still goes to the script with its words.
    if (extracted->text && extracted->text->trimmed().isEmpty()) {
        MuraLogger::info(QStringLiteral("#js parseFeaturesForImport: PDF text is empty after trimming"));
        return std::nullopt;
    }
    std::optional<QVariantMap> answer = parseFeatures(extracted->json, library);
    const QVariant success = answer ? answer->value(QStringLiteral("success")) : QVariant();
    // The type is tested before the value because toBool also converts other types: a "success" of
    // 1 or "true" would pass toBool alone, but is refused here.
    if (!answer || answer->isEmpty() || success.metaType().id() != QMetaType::Bool || !success.toBool()) {
        MuraLogger::warning(
            QStringLiteral("#js parseFeaturesForImport: parseFeatures returned nil or success is false"));
        return std::nullopt;
    }
    // This replaces a top-level "text" the script may have answered. Without extracted text the
    // key holds an empty string, so a caller finds it in every successful answer.
    answer->insert(QStringLiteral("text"), extracted->text.value_or(QString()));
    return answer;
}

std::optional<QVariantMap> JavascriptFeaturesAPI::parseFound(const QByteArray& documentJson,
                                                             LibraryServices::Library* library)
{
    const QString json = QString::fromUtf8(documentJson);
    if (json.isEmpty()) {
        MuraLogger::warning(QStringLiteral("#js parseFound JSON is empty"));
        return std::nullopt;
    }
    // The length is counted in UTF-16 units after decoding, not in bytes of the input. Exactly
    // 100000 still passes, 100001 is refused.
    if (json.size() > kMaxFoundJsonLength) {
        MuraLogger::warning(QStringLiteral("#js parseFound JSON is too long: %1 characters").arg(json.size()));
        return std::nullopt;
    }
    return call(methodName2, {json, foundConfiguration(library)});
}

namespace {

// Shared by the two overloads below, so a document that cannot be encoded is logged once and ends
// the call before the script is asked.
std::optional<QByteArray> encoded(const SmartFoundDocument& info)
{
    std::optional<QByteArray> json = info.toData();
    if (!json)
        MuraLogger::warning(QStringLiteral("#js JSON encoding failed"));
    return json;
}

} // namespace

std::optional<QVariantMap> JavascriptFeaturesAPI::parseFeatures(const SmartFoundDocument& info,
                                                                LibraryServices::Library* library)
{
    const std::optional<QByteArray> json = encoded(info);
    return json ? parseFeatures(*json, library) : std::nullopt;
}

std::optional<QVariantMap> JavascriptFeaturesAPI::parseFound(const SmartFoundDocument& info,
                                                             LibraryServices::Library* library)
{
    const std::optional<QByteArray> json = encoded(info);
    return json ? parseFound(*json, library) : std::nullopt;
}

// Wraps the page's words in a document of one page and sends it through parseFound, so the length
// limit and the short configuration apply, not those of parseFeatures.
std::optional<QVariantMap> JavascriptFeaturesAPI::parseFeaturesFromPdfPage(const SmartPDFPage::Ptr& page,
                                                                           LibraryServices::Library* library)
{
    if (!page)
        return std::nullopt;
    SmartFoundDocument document;
    document.pages = QList<SmartFoundPage>{page->extractFoundWords()};
    std::optional<QVariantMap> answer = parseFound(document, library);
    const QVariant success = answer ? answer->value(QStringLiteral("success")) : QVariant();
    // The same strict test as for an import: a missing "success", or one that is not a boolean,
    // counts as failure.
    if (!answer || answer->isEmpty() || success.metaType().id() != QMetaType::Bool || !success.toBool())
        return std::nullopt;
    return answer;
}

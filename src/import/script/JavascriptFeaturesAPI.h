#pragma once

#include "import/script/JavascriptApi.h"
#include "model/LibraryServices.h"
#include "pdf/SmartFoundContent.h"
#include "pdf/SmartPDFPage.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <optional>

class FoundDocumentSource;

// The host side of the feature script ("dump02", "js-features"): hands the extracted text of a
// document to the script's `hostParseFeatures` with the library's configuration, or the words of
// pages to `hostParseFound`, and gives back the answers.
class JavascriptFeaturesAPI : public JavascriptApi
{
public:
    // Only the first pages go to the script, whatever the settings say.
    static constexpr int kImportPageCount = 3;
    // Larger page JSON is refused by parseFound.
    static constexpr qsizetype kMaxFoundJsonLength = 100000;

    explicit JavascriptFeaturesAPI(const QString& scriptsFolder,
                                   std::chrono::milliseconds timeLimit = kDefaultTimeLimit);

    const QString methodName = QStringLiteral("hostParseFeatures");
    const QString methodName2 = QStringLiteral("hostParseFound");

    // {"taxRates", "currency", "preferMDY", "maxPages", "debug"}; `library` may be null.
    static QVariantMap featuresConfiguration(LibraryServices::Library* library);
    // {"preferMDY", "debug"}.
    static QVariantMap foundConfiguration(LibraryServices::Library* library);

    // The answer of hostParseFeatures for the extracted document (its JSON), or nothing.
    std::optional<QVariantMap> parseFeatures(const QByteArray& documentJson, LibraryServices::Library* library);
    // The PDF's words and text through `source` (on the main thread), then parseFeatures; the
    // answer with the document's text added at the top level, or nothing when there is no usable
    // text or the script reports no success.
    std::optional<QVariantMap> parseFeaturesForImport(const QByteArray& pdf, LibraryServices::Library* library,
                                                      FoundDocumentSource& source);
    // The answer of hostParseFound for the words of pages, or nothing.
    std::optional<QVariantMap> parseFound(const QByteArray& documentJson, LibraryServices::Library* library);

    // The same for extracted documents ("#js JSON encoding failed" when one cannot be written).
    std::optional<QVariantMap> parseFeatures(const SmartFoundDocument& info, LibraryServices::Library* library);
    std::optional<QVariantMap> parseFound(const SmartFoundDocument& info, LibraryServices::Library* library);
    // The found values of one page's words, when the script reports success; `page` may be null.
    std::optional<QVariantMap> parseFeaturesFromPdfPage(const SmartPDFPage::Ptr& page,
                                                        LibraryServices::Library* library);
};

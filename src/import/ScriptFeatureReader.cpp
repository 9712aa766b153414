/*
 * Extracts a PDF's text and words, lets a script derive features from them and returns its answer
 * as a map with the text added under "text". `textForImport` gives a map with the text alone,
 * without running the script. Both return nothing for an empty PDF or one whose text is blank.
 */
#include "import/ScriptFeatureReader.h"

#include "import/PdfFoundSource.h"
#include "import/script/JavascriptFeaturesAPI.h"
#include "import/script/PopulateDoc.h"

#include "library/QYTabrinoLibrary.h"

#include "pdf/SmartPDFDocument.h"

#include "foundation/MuraLogger.h"

std::optional<QVariantMap> ScriptFeatureReader::parseFeaturesForImport(const QByteArray& pdf, QYTabrinoLibrary* library)
{
    if (pdf.isEmpty())
        return std::nullopt;
    const auto extracted = PdfFoundSource::extractNow(pdf, JavascriptFeaturesAPI::kImportPageCount);
    if (!extracted) {
        MuraLogger::warning(QStringLiteral("#import the PDF's text could not be extracted"));
        return std::nullopt;
    }
    // Text that is present but blank ends the import step here; absent text still goes on to the
    // script.
    if (extracted->text && extracted->text->trimmed().isEmpty())
        return std::nullopt;
    // A fresh script object for each document: what one document's run leaves behind goes with it.
    JavascriptFeaturesAPI api(m_scriptsFolder);
    std::optional<QVariantMap> answer = api.parseFeatures(extracted->json, library);
    // Only a real boolean true counts: a 1 or the string "true" is taken as failure.
    const QVariant success = answer ? answer->value(QStringLiteral("success")) : QVariant();
    if (!answer || success.metaType().id() != QMetaType::Bool || !success.toBool())
        return std::nullopt;
    // Replaces any "text" the script itself returned.
    answer->insert(QStringLiteral("text"), extracted->text.value_or(QString()));
    return answer;
}

std::optional<QVariantMap> ScriptFeatureReader::textForImport(const QByteArray& pdf)
{
    const SmartPDFDocument::Ptr document = pdf.isEmpty() ? nullptr : SmartPDFDocument::fromData(pdf);
    if (!document) {
        MuraLogger::warning(QStringLiteral("#import the PDF's text could not be extracted"));
        return std::nullopt;
    }
    const std::optional<QString> text = document->string();
    if (text && text->trimmed().isEmpty())
        return std::nullopt;
    // Absent text becomes an empty string, so the key is there whenever a map is returned.
    return QVariantMap{{QStringLiteral("text"), text.value_or(QString())}};
}

void ScriptFeatureReader::populateDoc(const QVariantMap& info, DocumentSchema& doc, bool skipValues)
{
    ::populateDoc(info, doc, skipValues);
}

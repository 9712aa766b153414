// analysis_driver [--text-only] [--scripts FOLDER] FILE...
//
// Runs the import's analysis over each PDF: the PDF engine extracts the words of the first pages
// and the whole text, the feature script reads them through the script host, and populateDoc
// writes the answer into a document record. Prints one JSON line per file with the values the
// record then holds: file, date (YYYY-MM-DD), gross, tax, taxRates, iban, currency; or "error"
// when there was no answer. With --text-only the script sees the text without the words.

#include "foundation/JsonWriter.h"
#include "import/script/JavascriptFeaturesAPI.h"
#include "import/script/PdfFoundDocumentSource.h"
#include "import/script/PopulateDoc.h"
#include "model/AppWorkspace.h"
#include "model/DocumentSchema.h"
#include "model/ModelStore.h"
#include "pdf/SmartFoundContent.h"
#include "store/ManagedObjectModel.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// The extraction without the pages' words: only the document's text goes to the script.
class TextOnlySource : public FoundDocumentSource
{
public:
    std::optional<Extracted> extract(const QByteArray& pdf, int maxPageCount) override
    {
        std::optional<Extracted> extracted = m_engine.extract(pdf, maxPageCount);
        if (!extracted)
            return std::nullopt;
        std::optional<SmartFoundDocument> document = SmartFoundDocument::from(extracted->json);
        if (!document)
            return std::nullopt;
        document->pages.reset();
        extracted->json = document->toData().value_or(QByteArray("{}"));
        return extracted;
    }

private:
    PdfFoundDocumentSource m_engine;
};

QVariant decimalText(const std::optional<Decimal>& value)
{
    return value ? QVariant(value->toString()) : QVariant::fromValue(nullptr);
}

QVariantMap analyse(const QString& path, bool textOnly, const QString& scriptsFolder, ManagedObjectContext* moc)
{
    QVariantMap line{{QStringLiteral("file"), path}};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        line.insert(QStringLiteral("error"), file.errorString());
        return line;
    }
    const QByteArray pdf = file.readAll();
    PdfFoundDocumentSource engine;
    TextOnlySource textSource;
    FoundDocumentSource& source = textOnly ? static_cast<FoundDocumentSource&>(textSource) : engine;
    // A host of its own for every document, as the import makes one per run of the script.
    JavascriptFeaturesAPI api(scriptsFolder);
    const std::optional<QVariantMap> answer = api.parseFeaturesForImport(pdf, nullptr, source);
    if (!answer) {
        line.insert(QStringLiteral("error"), QStringLiteral("no answer"));
        return line;
    }
    DocumentSchema* doc = DocumentSchema::zqMakeDocumentSchema(moc);
    populateDoc(answer, *doc, false);

    const QDateTime date = doc->dateValue(QStringLiteral("date"));
    line.insert(QStringLiteral("date"), date.isValid() ? QVariant(date.toLocalTime().date().toString(Qt::ISODate))
                                                       : QVariant::fromValue(nullptr));
    line.insert(QStringLiteral("gross"), decimalText(doc->decimalValue(QStringLiteral("gross"))));
    line.insert(QStringLiteral("tax"), decimalText(doc->decimalValue(QStringLiteral("tax"))));
    QVariantList rates;
    for (const QString& rate : doc->zqTaxDetailsObject().keys())
        rates.append(rate);
    line.insert(QStringLiteral("taxRates"), rates);
    const QString iban = doc->stringValue(QStringLiteral("iban"));
    line.insert(QStringLiteral("iban"), iban.isNull() ? QVariant::fromValue(nullptr) : QVariant(iban));
    line.insert(QStringLiteral("currency"), doc->stringValue(QStringLiteral("currencyCode")));
    doc->managedObjectContext()->deleteObject(doc);
    return line;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    bool textOnly = false;
    QString scriptsFolder = QStringLiteral(PAPYRANT_SCRIPTS_DIR);
    QStringList files;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == u"--text-only")
            textOnly = true;
        else if (arguments[i] == u"--scripts" && i + 1 < arguments.size())
            scriptsFolder = arguments[++i];
        else
            files << arguments[i];
    }
    if (files.isEmpty()) {
        std::fprintf(stderr, "usage: analysis_driver [--text-only] [--scripts FOLDER] FILE...\n");
        return 2;
    }
    QTemporaryDir dir;
    const ManagedObjectContextPtr moc =
        setupStore(dir.filePath(QStringLiteral("analysis.sqlite")), std::make_shared<AppWorkspace>(),
                   ManagedObjectModel::sourceBundlePath());
    if (!moc) {
        std::fprintf(stderr, "could not open a store\n");
        return 1;
    }
    for (const QString& path : files) {
        const QByteArray json = jsonData(analyse(path, textOnly, scriptsFolder, moc.get()));
        std::fwrite(json.constData(), 1, static_cast<size_t>(json.size()), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    return 0;
}

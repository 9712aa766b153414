/*
 * Builds sample libraries from the sample-data script, opens them and has their listed invoices
 * rendered to PDF. The steps depend on their order: the package folder is prepared first,
 * generateFakeData then fills it with records and a fake.json list of invoices, and after the
 * library is opened createFakePDFFiles works through that list on the import queue, attaches the
 * results and removes the list. The other tests cover a second computer reading the same package,
 * content without records and lists that cannot be used.
 */
#include "library/SampleLibrary.h"

#include "import/ImportFixture.h"
#include "import/script/JavascriptEInvoiceAPI.h"
#include "import/script/JavascriptFakeAPI.h"
#include "library/LibraryFixture.h"
#include "model/ContactSchema.h"
#include "model/SyncServices.h"
#include "support/LogCapture.h"
#include "support/MainLoop.h"

#include "foundation/JsonReader.h"
#include "foundation/JsonWriter.h"

#include <QProcess>

using namespace librarytest;

namespace {

// A sample library made with the built sample-data script, opened as the library tests open one.
class SampleLibraryTest : public LibraryFixture
{
protected:
    // A failed assertion in here keeps the test body from running, so the tests can count on a
    // prepared package folder.
    void SetUp() override
    {
        LibraryFixture::SetUp();
        package = root.filePath(QStringLiteral("Sample.papyrant"));
        state.currency = QStringLiteral("EUR");
        state.taxRates.insert(QStringLiteral("19"), TaxRate{19});
        state.taxRates.insert(QStringLiteral("7"), TaxRate{7});
        ASSERT_TRUE(NewLibraryCreator::preparePackageFolder(package));
    }
    // Passes no document count, so generateFakeData's default applies, which the tests below
    // expect to be 250.
    bool generate(const SampleLibrary::SampleContentSource& source)
    {
        return generateFakeData(package, state.currency, state.taxRates,
                                NewLibraryCreator::initialChanges(state, currentDeviceId()), source);
    }
    // Static, so that its address can serve as the content source. Each call sets up its own
    // script API.
    static std::optional<QVariantMap> fromScript(int count, const QString& currency, const QList<double>& rates)
    {
        JavascriptFakeAPI api(QStringLiteral(PAPYRANT_SCRIPTS_DIR), JavascriptApi::kDefaultTimeLimit,
                              QStringLiteral("de"));
        return api.createFakeContent(count, currency, rates);
    }
    static int count(QYTabrinoLibrary& library, const QString& entity)
    {
        return int(library.moc()->zqFetch(entity).size());
    }
    StateCreate state;
};

TEST_F(SampleLibraryTest, AGeneratedLibraryOpensAndSyncsToASecondComputer)
{
    ASSERT_TRUE(generate(&SampleLibraryTest::fromScript));
    auto a = open(computerA);
    ASSERT_TRUE(a);
    EXPECT_EQ(count(*a, QStringLiteral("DocumentSchema")), 250);
    EXPECT_GT(count(*a, QStringLiteral("ContactSchema")), 0);
    EXPECT_GT(count(*a, QStringLiteral("TagSchema")), 0);
    EXPECT_EQ(a->currency(), u"EUR");
    // The documents point at records of the same transaction, with the library's rates only.
    for (ManagedObject* object : a->moc()->zqFetch(QStringLiteral("DocumentSchema"))) {
        // The fetch asked for this entity, which is what makes the cast valid.
        auto* doc = static_cast<DocumentSchema*>(object);
        ASSERT_TRUE(
            BaseSchema::zqGetRecord<ContactSchema>(a->moc().get(), doc->stringValue(QStringLiteral("contact"))));
        // The keys of the tax details are the rates as text, so they are compared with the two put
        // into the state in SetUp.
        for (const QString& rate : doc->zqTaxDetailsObject().keys())
            EXPECT_TRUE(rate == u"19" || rate == u"7") << rate.toStdString();
        EXPECT_TRUE(doc->decimalValue(QStringLiteral("gross")).has_value());
    }
    // The first library is still open at this point; the second computer has to get all 250
    // documents from the shared package.
    auto b = open(computerB);
    ASSERT_TRUE(b);
    EXPECT_EQ(count(*b, QStringLiteral("DocumentSchema")), 250);
}

TEST_F(SampleLibraryTest, TheListedInvoicesRenderAsValidPdfs)
{
    ASSERT_TRUE(generate(&SampleLibraryTest::fromScript));
    // The list is still there because this test never opens the library and so never calls
    // createFakePDFFiles.
    const JsonResult<QVariant> list = parseJson(readAll(package + QStringLiteral("/fake.json")));
    ASSERT_TRUE(list);
    const QVariantList pdf = list->toMap().value(QStringLiteral("pdf")).toList();
    // One invoice for each generated document.
    ASSERT_EQ(pdf.size(), 250);
    JavascriptEInvoiceAPI api(QStringLiteral(PAPYRANT_SCRIPTS_DIR));
    for (int i = 0; i < 3; ++i) {
        std::optional<QByteArray> rendered;
        // Rendering runs on a worker with a limit of 60000 ms. The result is written through a
        // reference, so it is read only after the call reports success.
        ASSERT_TRUE(testsupport::runOnWorker([&] { rendered = api.pdfFromJson(pdf[i].toMap()); }, 60000));
        ASSERT_TRUE(rendered);
        const QString file = root.filePath(QStringLiteral("fake%1.pdf").arg(i));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(*rendered);
        // Closed before the check starts, because qpdf reads the file from its own process and
        // would miss data still in the buffer.
        out.close();
        QProcess check;
        // Needs qpdf on the search path; if it cannot start, the wait below fails. It exits with 0
        // only without errors and warnings, so a PDF that merely draws a warning fails too.
        check.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), file});
        ASSERT_TRUE(check.waitForFinished(testsupport::kWaitLimitMs));
        EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
    }
}

TEST_F(SampleLibraryTest, WithoutRecordsThePackageKeepsOnlyItsIdentity)
{
    testsupport::LogCapture log;
    // An answer does arrive, but its items are a text instead of a list, so there are no records
    // to write.
    const SampleLibrary::SampleContentSource noItems = [](int, const QString&, const QList<double>&) {
        return std::optional<QVariantMap>(QVariantMap{{QStringLiteral("items"), QStringLiteral("none")}});
    };
    EXPECT_FALSE(generate(noItems));
    EXPECT_TRUE(QFile::exists(package + QStringLiteral("/info.json")));
    EXPECT_FALSE(QFile::exists(package + QStringLiteral("/fake.json")));
    for (const QString& folder : {QStringLiteral("/transactions"), QStringLiteral("/assets")}) {
        const QStringList clients = QDir(package + folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // One client folder is left in each place, and it must be empty: the failed run may leave
        // no transaction and no asset behind. The size is asserted because first() needs an entry.
        ASSERT_EQ(clients.size(), 1);
        EXPECT_TRUE(QDir(package + folder + u'/' + clients.first()).isEmpty());
    }
}

// The first opening renders the listed invoices on the import queue and attaches them.
class SamplePdfTest : public importtest::ImportFixture
{
};

TEST_F(SamplePdfTest, FirstOpeningAttachesARenderedPdfToEveryListedDocument)
{
    package = root.filePath(QStringLiteral("Sample.papyrant"));
    // This fixture does not share the one above, so the test sets up its own state, with a single
    // tax rate.
    StateCreate state;
    state.currency = QStringLiteral("EUR");
    state.taxRates.insert(QStringLiteral("19"), TaxRate{19});
    ASSERT_TRUE(NewLibraryCreator::preparePackageFolder(package));
    const auto source = [](int count, const QString& currency, const QList<double>& rates) {
        return JavascriptFakeAPI(QStringLiteral(PAPYRANT_SCRIPTS_DIR)).createFakeContent(count, currency, rates);
    };
    // The last argument asks for four documents, which keeps the rendering short and gives four
    // listed invoices.
    ASSERT_TRUE(generateFakeData(package, state.currency, state.taxRates,
                                 NewLibraryCreator::initialChanges(state, currentDeviceId()), source, 4));
    // One listed invoice names no document: it stores nothing.
    const QString list = package + QStringLiteral("/fake.json");
    QVariantMap content = parseJson(readAll(list))->toMap();
    QVariantList pdf = content.value(QStringLiteral("pdf")).toList();
    // A copy of a real invoice under an id that no document has. It can still be rendered, so it
    // tells rendering apart from attaching. The changed list must be written back before
    // createFakePDFFiles reads it.
    QVariantMap stray = pdf.first().toMap();
    stray.insert(QStringLiteral("id"), QStringLiteral("nodocument"));
    pdf.append(stray);
    content.insert(QStringLiteral("pdf"), pdf);
    QFile out(list);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(jsonData(content));
    out.close();

    auto library = openWithImport();
    ASSERT_TRUE(library);
    // Atomic because the callback raises it from the import queue's work. The callback holds it by
    // reference, so the queue must be drained before the value is read or the test ends.
    std::atomic<int> rendered{0};
    createFakePDFFiles(*library, shell->module->importQueue(), [&](const QVariantMap& invoice) {
        ++rendered;
        return JavascriptEInvoiceAPI(QStringLiteral(PAPYRANT_SCRIPTS_DIR)).pdfFromJson(invoice);
    });
    waitForQueue();
    // Four generated invoices and the stray one. The list goes even though one of the five had no
    // document to attach to.
    EXPECT_EQ(rendered, 5);
    EXPECT_FALSE(QFile::exists(list));
    const QList<DocumentSchema*> docs = documents(*library);
    ASSERT_EQ(docs.size(), 4);
    for (DocumentSchema* doc : docs) {
        const std::optional<QByteArray> data = doc->zqAssetData();
        ASSERT_TRUE(data);
        // Every PDF starts with this header, so a document holding any other data would show up
        // here.
        EXPECT_TRUE(data->startsWith("%PDF-"));
    }
    // A second opening finds no list and queues nothing.
    rendered = 0;
    // The callback must not run at all; the empty result is there only to give the lambda its
    // return type.
    createFakePDFFiles(*library, shell->module->importQueue(), [&](const QVariantMap&) {
        ++rendered;
        return std::optional<QByteArray>();
    });
    waitForQueue();
    EXPECT_EQ(rendered, 0);
}

TEST_F(SamplePdfTest, AListThatIsNotOneStaysForTheNextOpening)
{
    auto library = openWithImport();
    ASSERT_TRUE(library);
    const QString list = package + QStringLiteral("/fake.json");
    // Text that is no JSON, JSON without a pdf key, and a pdf list whose entry is a number instead
    // of an invoice object.
    for (const QByteArray& bytes :
         {QByteArray("not json"), QByteArray(R"({"items": []})"), QByteArray(R"({"pdf": [1]})")}) {
        QFile out(list);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        out.close();
        createFakePDFFiles(*library, shell->module->importQueue(),
                           [](const QVariantMap&) { return std::optional<QByteArray>(); });
        // The queue is drained first, since a removal still waiting in it would otherwise come
        // after the check and go unnoticed.
        waitForQueue();
        EXPECT_TRUE(QFile::exists(list)) << bytes.toStdString();
    }
}

} // namespace

/*
 * Exercises the feature scripts first with an echo that returns the JSON and configuration it was
 * sent, then with the built script on a sample invoice. For an import, the source turns PDF bytes
 * into JSON and text, the JSON goes through the script, and the text is added to the answer. The
 * fake source replaces the extraction so that each failure on this path can be provoked. The
 * classifier's text fingerprint is checked separately, without any script.
 */
#include "foundation/MainThread.h"
#include "import/PdfFoundSource.h"
#include "import/analyze/QYClassifier.h"
#include "import/script/FoundDocumentSource.h"
#include "import/script/JavascriptFeaturesAPI.h"
#include "pdf/SmartPDFDocument.h"

#include "import/ScriptFixture.h"
#include "model/ModelFixture.h"
#include "support/LogCapture.h"
#include "support/MainLoop.h"

#include <QLocale>

using namespace modeltest;

namespace {

// Echoes what the host sent, so that the tests see the arguments as the script does.
const QString kEcho = QStringLiteral(R"JS(
function hostParseFeatures(json, config) { return { success: json.length > 0, info: {}, json: json, config: config }; }
function hostParseFound(json, config) { return { success: true, length: json.length, config: config }; }
)JS");

// Ignores the bytes and hands out whatever the test put in next, an empty optional standing for a
// failed extraction. It also records the thread it was called on.
class FakeSource : public FoundDocumentSource
{
public:
    std::optional<Extracted> next;
    bool ranOnMainThread = false;
    std::optional<Extracted> extract(const QByteArray&, int maxPageCount) override
    {
        ranOnMainThread = isMainThread();
        // The tests using this source pass no library, so this is the page limit without settings.
        EXPECT_EQ(maxPageCount, 3);
        return next;
    }
};

class FeaturesApi : public ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        folder.write(u"dump02"_qs, kEcho);
        api = std::make_unique<JavascriptFeaturesAPI>(folder.path());
    }
    // Declared before api, so the folder is destroyed after it and outlives the object working on
    // its path.
    scripttest::ScriptFolder folder;
    std::unique_ptr<JavascriptFeaturesAPI> api;
    testsupport::LogCapture log;
};

TEST_F(FeaturesApi, ConfigurationWithoutAndWithALibrary)
{
    const QString localeCurrency = QLocale::system().currencySymbol(QLocale::CurrencyIsoCode);
    const QVariantMap bare = api->parseFeatures("{}", nullptr)->value(u"config"_qs).toMap();
    EXPECT_EQ(bare.value(u"taxRates"_qs).toList().size(), 0);
    // The expectation follows the machine's locale, with USD where the locale names no currency.
    EXPECT_EQ(bare.value(u"currency"_qs).toString(), localeCurrency.isEmpty() ? u"USD"_qs : localeCurrency);
    EXPECT_EQ(bare.value(u"preferMDY"_qs).toBool(), false);
    // Both checks are needed: value() also returns a null variant for a missing key, so isNull()
    // alone could not tell a key sent as null from one left out.
    EXPECT_TRUE(bare.contains(u"maxPages"_qs));
    EXPECT_TRUE(bare.value(u"maxPages"_qs).isNull());
    EXPECT_TRUE(bare.contains(u"debug"_qs));

    SettingsSchema* settings = library->settingsShare();
    ASSERT_TRUE(settings);
    // A stored page count of 0 must not reach the script as 0: the configuration below is expected
    // to say 3.
    settings->setZqFeaturePages(0);
    settings->setValue(u"sFeatureDateFormatMDY"_qs, true);
    const QVariantMap config = api->parseFeatures("{}", library.get())->value(u"config"_qs).toMap();
    EXPECT_EQ(config.value(u"maxPages"_qs).toInt(), 3);
    EXPECT_EQ(config.value(u"preferMDY"_qs).toBool(), true);
    EXPECT_EQ(config.value(u"currency"_qs).toString(), u"USD"_qs);
    // QMap returns its keys sorted, hence the alphabetical list. The page search gets these two
    // alone, without tax rates, currency or page limit.
    EXPECT_EQ(api->parseFound("{}", library.get())->value(u"config"_qs).toMap().keys(),
              (QStringList{u"debug"_qs, u"preferMDY"_qs}));
}

TEST_F(FeaturesApi, ImportExtractsOnTheMainThreadAndAddsTheText)
{
    FakeSource source;
    struct Case
    {
        std::optional<FoundDocumentSource::Extracted> extracted;
        bool answered;
        const char* logged;
    };
    // The blank text shows that trimming comes before the emptiness check, while a missing text is
    // let through. In the last case the text is fine but the JSON is empty, and the echo reports
    // success only for a length above 0.
    const Case cases[] = {
        {FoundDocumentSource::Extracted{"{\"text\":\"Total 5\"}", u"Total 5"_qs}, true, nullptr},
        {FoundDocumentSource::Extracted{"{}", std::nullopt}, true, nullptr}, // no text at all still goes on
        {FoundDocumentSource::Extracted{"{\"text\":\" \\n\"}", u" \n\t"_qs}, false,
         "#js parseFeaturesForImport: PDF text is empty after trimming"},
        {std::nullopt, false, "#js parseFeaturesForImport: Failed to extract SmartFoundDocument from PDF data"},
        {FoundDocumentSource::Extracted{"", u"x"_qs}, false,
         "#js parseFeaturesForImport: parseFeatures returned nil or success is false"},
    };
    for (const Case& c : cases) {
        source.next = c.extracted;
        // Without this, a message from an earlier case could satisfy the check of a later one.
        log.clear();
        std::optional<QVariantMap> answer;
        // The call comes from a worker while the extraction must run on the main thread, so the
        // main thread has to serve it while the test waits.
        ASSERT_TRUE(testsupport::runOnWorker([&] { answer = api->parseFeaturesForImport("%PDF-", nullptr, source); }));
        EXPECT_TRUE(source.ranOnMainThread);
        EXPECT_EQ(answer.has_value(), c.answered);
        if (answer) {
            // A missing text is expected to read as an empty string.
            EXPECT_EQ(answer->value(u"text"_qs).toString(), c.extracted->text.value_or(QString()));
        }
        if (c.logged) {
            EXPECT_TRUE(log.contains(QString::fromLatin1(c.logged)));
        }
    }
    EXPECT_FALSE(api->parseFeaturesForImport(QByteArray(), nullptr, source));
    EXPECT_TRUE(log.contains(u"#js parseFeaturesForImport: Input data is empty"_qs, MuraLog::Warning));
}

TEST_F(FeaturesApi, FoundRefusesPageJsonOverTheLimit)
{
    // The two quotes count towards the length: 100000 means 99998 letters between them. The
    // script's length check sees the quotes too, as the JSON arrives there as a string.
    const auto json = [](qsizetype length) {
        return QByteArray("\"") + QByteArray(length - 2, 'a') + QByteArray("\"");
    };
    // The limit itself is still accepted; one character more is refused.
    EXPECT_EQ(api->parseFound(json(100000), nullptr)->value(u"length"_qs).toInt(), 100000);
    EXPECT_FALSE(api->parseFound(json(100001), nullptr));
    EXPECT_TRUE(log.contains(u"#js parseFound JSON is too long: 100001 characters"_qs, MuraLog::Warning));
    EXPECT_FALSE(api->parseFound(QByteArray(), nullptr));
    EXPECT_TRUE(log.contains(u"#js parseFound JSON is empty"_qs, MuraLog::Warning));
}

TEST(Classifier, FingerprintOfTheFirstTwoSignificantLines)
{
    struct Case
    {
        const char* content;
        const char* fingerprint;
    };
    // The fingerprint is lower case and at most 12 characters long. In the third case "Müller Bau"
    // loses its ü and becomes "mller bau", the next line is joined with a space, and the cut
    // leaves "mller bau ka". In the second, the lines beginning with Rechnung and Invoice are
    // passed over, so the result equals the first case's.
    const Case cases[] = {
        {"Stadtwerke Musterstadt GmbH\nPostfach 12 34", "stadtwerke m"},
        {"Rechnung Nr. 4711\nInvoice 2024\nStadtwerke Musterstadt GmbH\nPostfach", "stadtwerke m"},
        {"12345\nab cd ef\nMüller Bau\r\nKarl Schmidt", "mller bau ka"}, // digits and short words are not significant
        {"Kurztext", ""},                                                // fewer than 9 characters
        {"Order 5\nbestellnummer 7", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QYClassifier::tokenStringForText(QString::fromUtf8(c.content)), QString::fromLatin1(c.fingerprint))
            << c.content;
}

} // namespace

namespace {

// The built feature script through the host, on a sample invoice read by the PDF engine.
class BuiltFeatureScript : public ::testing::Test
{
protected:
    QByteArray sample() const
    {
        QFile file(
            QStringLiteral(PAPYRANT_TEST_DATA "/invoices/pdf-text/corpus/XML-Rechnung/FX/EN16931_1_Teilrechnung.pdf"));
        // ASSERT cannot be used in a function that returns a value. If the file does not open, the
        // test is marked failed and goes on with empty bytes.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }
    JavascriptFeaturesAPI api{QStringLiteral(PAPYRANT_SCRIPTS_DIR)};
};

TEST_F(BuiltFeatureScript, ReadsTheValuesOfAnInvoice)
{
    // Here the real extraction runs, called directly from the test's own thread rather than from a
    // worker.
    PdfFoundSource source;
    const auto answer = api.parseFeaturesForImport(sample(), nullptr, source);
    ASSERT_TRUE(answer);
    const QVariantMap info = answer->value(u"info"_qs).toMap();
    // The script gives the date as one whole number, not as text.
    EXPECT_EQ(info.value(u"date"_qs).toLongLong(), 20180605);
    EXPECT_EQ(info.value(u"currency"_qs).toString(), u"EUR"_qs);
    EXPECT_FALSE(answer->value(u"text"_qs).toString().isEmpty());
}

TEST_F(BuiltFeatureScript, FindsValuesOnAPage)
{
    // Kept in a variable so that the document lives as long as its page is in use.
    const auto document = SmartPDFDocument::fromData(sample());
    ASSERT_TRUE(document);
    const auto answer = api.parseFeaturesFromPdfPage(document->page(0), nullptr);
    ASSERT_TRUE(answer);
    const QVariantList found = answer->value(u"info"_qs).toMap().value(u"found"_qs).toList();
    // Checked first because the loop below would pass on an empty list without testing anything.
    EXPECT_FALSE(found.isEmpty());
    const QStringList kinds{u"amount"_qs, u"day"_qs, u"iban"_qs, u"identifier"_qs};
    for (const QVariant& value : found)
        EXPECT_TRUE(kinds.contains(value.toMap().value(u"type"_qs).toString()));
    EXPECT_FALSE(api.parseFeaturesFromPdfPage(nullptr, nullptr));
}

} // namespace

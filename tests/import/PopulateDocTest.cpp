/*
 * Feeds script-style answers to populateDoc and reads the document back to see which fields were
 * set, rounded, replaced or left alone. The fixture gives a test an empty document and a log
 * capture; the answer is built from JSON text, passed in with the skip-values flag, and the fields
 * are then compared by name. Tax details are flattened to one line of text so that a whole map can
 * be checked at once.
 */
#include "import/script/PopulateDoc.h"

#include "foundation/DateUtils.h"
#include "model/ModelFixture.h"
#include "support/LogCapture.h"

#include "foundation/JsonReader.h"

using namespace modeltest;

namespace {

// Answers as the script gives them: read from JSON text, so numbers come as the host sees them.
QVariantMap answer(const char* infoJson)
{
    // The text goes in verbatim behind the info key, so it must be one complete JSON value.
    return parseJson(QByteArray("{\"success\": true, \"info\": ") + infoJson + "}")->toMap();
}

class PopulateDoc : public ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        doc = newDocument();
    }
    // Gives "rate=amount" pairs in key order, and an empty string for an empty map. The keys are
    // texts, so "19" sorts before "7" whatever the order in the answer.
    QString taxDetails() const
    {
        QStringList out;
        const QMap<QString, Decimal> details = doc->zqTaxDetailsObject();
        for (auto it = details.constBegin(); it != details.constEnd(); ++it)
            out << it.key() + u'=' + it.value().toString();
        return out.join(u' ');
    }
    DocumentSchema* doc = nullptr;
    testsupport::LogCapture log;
};

TEST_F(PopulateDoc, AppliesTheValuesOfTheAnswer)
{
    // Both amounts are rounded to two places: 119.004 becomes 119.00 and 19.004 becomes 19.00.
    // There is no taxes list here, so the single detail comes from taxRate and tax.
    populateDoc(answer(R"({"text": "Stadtwerke Musterstadt GmbH\nPostfach 12 34\n", "date": 20240315,
                          "gross": 119.004, "tax": 19.004, "taxRate": 19, "iban": "DE89370400440532013000",
                          "currency": "CHF", "ocr": true})"),
                *doc, false);
    EXPECT_EQ(doc->stringValue(u"content"_qs), u"Stadtwerke Musterstadt GmbH\nPostfach 12 34\n"_qs);
    // Here the first twelve characters of the text in lower case: ten letters, the space and one
    // more letter.
    EXPECT_EQ(doc->stringValue(u"metaData"_qs), u"stadtwerke m"_qs);
    EXPECT_EQ(doc->flagValue(u"ocr"_qs), true);
    EXPECT_EQ(doc->dateValue(u"date"_qs), mura::dateFromDays(20240315));
    EXPECT_EQ(doc->decimalValue(u"gross"_qs), dec("119.00"));
    EXPECT_EQ(doc->decimalValue(u"tax"_qs), dec("19.00"));
    EXPECT_EQ(taxDetails(), u"19=19"_qs);
    EXPECT_EQ(doc->stringValue(u"iban"_qs), u"DE89370400440532013000"_qs);
    EXPECT_EQ(doc->stringValue(u"currencyCode"_qs), u"CHF"_qs);
}

TEST_F(PopulateDoc, TaxDetailsFromTheListSkipMalformedEntries)
{
    struct Case
    {
        const char* info;
        const char* details; // "" for none
        const char* tax;     // nullptr: tax not set
    };
    // In the first row [0, 1] falls out for its zero rate, [7, 0] for its zero amount, [7] and "x"
    // for not being pairs; the later [7, 1] still counts. In the fourth row taxRate with tax wins
    // over the list, so 19=3.8 does not appear.
    const Case cases[] = {
        {R"({"tax": 4.8, "taxes": [[19, 3.8], [0, 1], [7, 0], [7], "x", [7, 1]]})", "19=3.8 7=1", "4.8"},
        {R"({"tax": 0.001, "taxRate": 19})", "", nullptr}, // rounds to 0: neither tax nor detail
        {R"({"tax": "19", "taxRate": 19})", "", nullptr},  // a text is no number
        {R"({"tax": 7, "taxRate": 7, "taxes": [[19, 3.8]]})", "7=7", "7"},
        // An e-invoice's 0 % class beside 19 %: only the 0 % entry goes.
        {R"({"tax": 19, "taxes": [[0, 0], [19, 19]], "taxRates": [0, 19]})", "19=19", "19"},
        {R"({"tax": 26, "taxes": [[19, 19], [0, 0], [7, 7]], "taxRates": [19, 0, 7]})", "19=19 7=7", "26"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.info);
        // A new document per row, or a tax of 4.8 from the first row could still be there when the
        // second expects none.
        doc = newDocument();
        populateDoc(answer(c.info), *doc, false);
        EXPECT_EQ(taxDetails(), QString::fromLatin1(c.details));
        // Comparing optionals tells an unset tax from a tax of 0.
        EXPECT_EQ(doc->decimalValue(u"tax"_qs), c.tax ? std::optional(dec(c.tax)) : std::nullopt);
    }
}

TEST_F(PopulateDoc, SkipValuesChangesOnlyTextAndRecognitionFlag)
{
    // Both fields start with values the answer would change: the flag does drop to false because
    // the answer has no ocr, while CHF must survive the GBP.
    doc->setValue(u"ocr"_qs, true);
    doc->setValue(u"currencyCode"_qs, u"CHF"_qs);
    populateDoc(answer(R"({"text": "Hello", "gross": 5, "currency": "GBP"})"), *doc, true);
    EXPECT_EQ(doc->stringValue(u"content"_qs), u"Hello"_qs);
    EXPECT_EQ(doc->flagValue(u"ocr"_qs), false);
    EXPECT_FALSE(doc->decimalValue(u"gross"_qs));
    EXPECT_EQ(doc->stringValue(u"currencyCode"_qs), u"CHF"_qs);
}

TEST_F(PopulateDoc, MissingCurrencyFallsBackToTheDefaultAndBadAnswersChangeNothing)
{
    doc->setValue(u"currencyCode"_qs, u"CHF"_qs);
    // The date as text and the IBAN as a number have the wrong types and stay unset, while the
    // rest of the answer is still applied.
    populateDoc(answer(R"({"gross": 5, "date": "2024-03-15", "iban": 12})"), *doc, false);
    EXPECT_EQ(doc->stringValue(u"currencyCode"_qs), doc->defaultCurrencyCode());
    EXPECT_FALSE(doc->dateValue(u"date"_qs).isValid());
    EXPECT_TRUE(doc->stringValue(u"iban"_qs).isNull());

    DocumentSchema* other = newDocument();
    // No answer at all, an answer without info, and an info that is text instead of an object.
    for (const std::optional<QVariantMap>& bad : {std::optional<QVariantMap>(), std::optional(QVariantMap()),
                                                  std::optional(QVariantMap{{u"info"_qs, u"text"_qs}})}) {
        // Cleared for each round, so that a warning from the round before cannot pass for this
        // one.
        log.clear();
        populateDoc(bad, *other, false);
        EXPECT_TRUE(log.contains(u"No info object found in import data"_qs, MuraLog::Warning));
    }
    EXPECT_FALSE(other->decimalValue(u"gross"_qs));
}

// Document text, amounts and the IBAN reach only the debug lines, and the IBAN only masked.
TEST_F(PopulateDoc, ValuesStayOutOfInfoLines)
{
    populateDoc(answer(R"({"text": "Secret letter text", "gross": 4711.5, "iban": "DE89370400440532013000"})"), *doc,
                false);
    for (const MuraLog::Entry& entry : log.entries()) {
        EXPECT_FALSE(entry.message.contains(u"DE89370400440532013000"_qs)) << entry.message.toStdString();
        // Levels grow with detail, so this picks the lines above debug. The full IBAN is checked
        // before it, at every level.
        if (entry.level < MuraLog::Debug) {
            EXPECT_FALSE(entry.message.contains(u"Secret"_qs)) << entry.message.toStdString();
            EXPECT_FALSE(entry.message.contains(u"4711"_qs)) << entry.message.toStdString();
        }
    }
    // The keys are named in sorted order, not in that of the answer. This line also proves that
    // something was captured, since the loop above would pass on an empty log.
    EXPECT_TRUE(log.contains(u"Populate doc: 3 keys: gross, iban, text"_qs, MuraLog::Info));
}

} // namespace

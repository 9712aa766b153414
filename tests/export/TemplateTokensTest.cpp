/*
 * Checks how export templates, which are lists of plain texts and tokens, become strings and file
 * paths. The first tests put values into a MapTokenObject or hand them straight to one token, and
 * compare what the QYToken functions return. The later ones take their values from records of the
 * model fixture, and the last goes through the services set up by registerExportServices().
 * Expected texts with separators, weekday names or currency symbols depend on the default locale,
 * which the first fixture sets.
 */
#include "export/ExportServiceRegistration.h"
#include "export/token/DocumentTokenObject.h"
#include "export/token/QYToken.h"
#include "export/token/TemplateStorage.h"

#include "model/ContactSchema.h"
#include "model/ModelFixture.h"
#include "model/TagSchema.h"

#include "library/LibraryTemplates.h"
#include "model/ExportServices.h"

#include "foundation/Decimal.h"
#include "foundation/MuraLog.h"
#include "foundation/ScopedService.h"
#include "support/LogCapture.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// The key fills both the second and the third argument of make(), since these tests need no
// separate label. Leaving out the option makes a token without one, which is a case of its own in
// the tables below.
std::shared_ptr<QYToken> token(const char* kind, const char* key, std::optional<QString> option = std::nullopt)
{
    return QYToken::make(QString::fromLatin1(kind), QString::fromLatin1(key), QString::fromLatin1(key), option);
}

// Going through text keeps the value a decimal: 12.50 written as a double literal would reach the
// token as a different type.
QVariant decimal(const char* text)
{
    return QVariant::fromValue(Decimal::fromString(QString::fromLatin1(text)));
}

// Fixes the locale to US English, because expected texts such as "1,234.56", "Tuesday" and "$"
// depend on it. The default locale is shared by the whole process, so TearDown() moves it on to
// the C locale and tests that run later do not inherit US English.
class TemplateTokensTest : public ::testing::Test
{
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_F(TemplateTokensTest, TextsAndValuesAreJoinedWithOneBlankBetweenAndNoneAtTheEnds)
{
    // The values carry no blanks of their own, so any blank in the result comes from the texts of
    // the template.
    const MapTokenObject document(
        {{QStringLiteral("name"), QStringLiteral("42")}, {QStringLiteral("title"), QStringLiteral("Rent")}});
    const TokenTemplate tokens{QStringLiteral("  Miete \t"), token("QYToken", "name"), QStringLiteral("   "),
                               token("QYToken", "title")};
    // The whitespace typed in the texts shrinks to a single blank and vanishes at the ends: "
    // Miete \t" gives "Miete " before 42, and the three blanks give the one before Rent.
    EXPECT_EQ(QYToken::stringForObject(document, tokens), QStringLiteral("Miete 42 Rent"));

    // Blanks only, or tokens without values only, give nothing rather than an empty text.
    EXPECT_EQ(QYToken::stringForObject(document, TokenTemplate{QStringLiteral("   ")}), std::nullopt);
    // The map has no entry for notes. Here that counts as a missing value, and with no text around
    // it nothing remains.
    EXPECT_EQ(QYToken::stringForObject(document, TokenTemplate{token("QYToken", "notes")}), std::nullopt);
    // A missing value leaves the texts around it, the separators of the export template too.
    const TokenTemplate exportName{token("QYToken", "category"), QStringLiteral("/"), token("QYToken", "contact"),
                                   QStringLiteral("-"), token("QYTokenUID", "uid", QStringLiteral("short"))};
    // The category is left out on purpose. The contact is stored as zqContactTitle although the
    // token's key is contact, so the token is expected to read the title and not a value under its
    // own key.
    const MapTokenObject uncategorised({{QStringLiteral("zqContactTitle"), QStringLiteral("Acme")},
                                        {QStringLiteral("uid"), QStringLiteral("0123456789abcdef")}});
    // Nothing stands before "/", then come Acme, "-" and the last six characters of the uid. No
    // blanks are put between the parts, because the template has none.
    EXPECT_EQ(QYToken::stringForObject(uncategorised, exportName), QStringLiteral("/Acme-abcdef"));
}

// Calls the tokens directly with a value, with no object involved. An option that a token does not
// know falls back to its plain form: "nonsense" gives the full date, and a counter width of 11
// gives an unpadded 7.
TEST_F(TemplateTokensTest, EachKindWritesItsValueAsItsOptionSays)
{
    // Local noon is far from midnight on both sides, so the calendar day is not a borderline case.
    // The month gives the quarter: May is the second of the three-month groups, hence "02".
    const QDateTime may = QDateTime(QDate(2024, 5, 7), QTime(12, 0));
    // Weeks follow ISO 8601, where a week belongs to the year of its Thursday. Monday 30 December
    // 2024 has its Thursday on 2 January 2025, hence 2025-W01; Friday 1 January 2021 has its
    // Thursday on 31 December 2020, hence 2020-W53.
    struct Case
    {
        std::shared_ptr<QYToken> token;
        // The type depends on the token: numbers for counters, a QDateTime for dates, a list of
        // maps with a title for tags. Tags come out sorted, so b and A give "A b".
        QVariant value;
        // Compared with an optional, so a plain QString also demands that there is a result. The
        // empty tag list must therefore give an empty text, not nothing. For counters the width is
        // a minimum that leaves the sign out: 12345 stays whole at width 3, and -7 at width 4 is
        // "-0007".
        QString expected;
    } cases[] = {
        {token("QYTokenCounter", "counter", QStringLiteral("3")), 7, QStringLiteral("007")},
        {token("QYTokenCounter", "counter", QStringLiteral("1")), 7, QStringLiteral("7")},
        {token("QYTokenCounter", "counter"), 7, QStringLiteral("7")},
        {token("QYTokenCounter", "counter", QStringLiteral("3")), 12345, QStringLiteral("12345")},
        {token("QYTokenCounter", "counter", QStringLiteral("4")), -7, QStringLiteral("-0007")},
        {token("QYTokenCounter", "counter", QStringLiteral("11")), 7, QStringLiteral("7")},
        {token("QYTokenDate", "date"), may, QStringLiteral("2024-05-07")},
        {token("QYTokenDate", "date", QStringLiteral("quarter")), may, QStringLiteral("02")},
        // The week goes with the year it belongs to, which is not always the calendar year.
        {token("QYTokenDate", "date", QStringLiteral("week")), QDateTime(QDate(2024, 1, 3), QTime(12, 0)),
         QStringLiteral("2024-W01")},
        {token("QYTokenDate", "date", QStringLiteral("week")), QDateTime(QDate(2024, 12, 30), QTime(12, 0)),
         QStringLiteral("2025-W01")},
        {token("QYTokenDate", "date", QStringLiteral("week")), QDateTime(QDate(2021, 1, 1), QTime(12, 0)),
         QStringLiteral("2020-W53")},
        {token("QYTokenDate", "date", QStringLiteral("week")), QDateTime(QDate(2024, 5, 7), QTime(12, 0)),
         QStringLiteral("2024-W19")},
        {token("QYTokenDate", "date", QStringLiteral("year")), may, QStringLiteral("2024")},
        {token("QYTokenDate", "date", QStringLiteral("month")), may, QStringLiteral("05")},
        {token("QYTokenDate", "date", QStringLiteral("weekday")), may, QStringLiteral("Tuesday")},
        {token("QYTokenDate", "date", QStringLiteral("nonsense")), may, QStringLiteral("2024-05-07")},
        {token("QYTokenUID", "uid", QStringLiteral("short")), QStringLiteral("0123456789abcdef"),
         QStringLiteral("abcdef")},
        {token("QYTokenUID", "uid"), QStringLiteral("0123456789abcdef"), QStringLiteral("0123456789abcdef")},
        {token("QYTokenCurrency", "currencyCode"), QStringLiteral("CHF"), QStringLiteral("CHF")},
        {token("QYTokenCurrency", "currencyCode", QStringLiteral("NSLocaleCurrencySymbol")), QStringLiteral("USD"),
         QStringLiteral("$")},
        {token("QYTokenCurrency", "currencyCode", QStringLiteral("NSLocaleCurrencyCode")), QStringLiteral("EUR"),
         QStringLiteral("Euro")},
        {token("QYTokenTags", "tags"),
         QVariantList{QVariantMap{{QStringLiteral("title"), QStringLiteral("b")}},
                      QVariantMap{{QStringLiteral("title"), QStringLiteral("A")}}},
         QStringLiteral("A b")},
        {token("QYTokenTags", "tags"), QVariantList{}, QString()},
        {token("QYToken", "title"), decimal("12.50"), QStringLiteral("12.5")},
    };
    for (const Case& c : cases) {
        // Names the token and its option in a failure message, since the rows share one assertion.
        SCOPED_TRACE(c.token->description().toStdString() + " " + c.token->option().value_or(QString()).toStdString());
        // The option is an argument of its own, so the token's option has to be passed along for
        // the row to be tested as written.
        EXPECT_EQ(c.token->stringForValue(c.value, c.token->option()), c.expected);
    }
    // An invalid value gives nothing, unlike the empty tag list above, which gives an empty text.
    EXPECT_EQ(token("QYTokenDate", "date")->stringForValue(QVariant(), std::nullopt), std::nullopt);
}

// These tokens take the whole object because the option decides which entry is read. The map has
// no entry called gross, although that is the key of the tokens: QYTokenAmount takes
// amountNormalized by default and zqGross for "original".
TEST_F(TemplateTokensTest, AmountsAreReadFromTheWholeObject)
{
    // The figures differ from one another, so a token that reads the wrong entry shows up in the
    // result. There is no original tax, which the last row relies on.
    const MapTokenObject document({{QStringLiteral("zqGross"), decimal("100")},
                                   {QStringLiteral("amountNormalized"), decimal("1234.56")},
                                   {QStringLiteral("zqReadNet"), decimal("84.03")},
                                   {QStringLiteral("netNormalized"), decimal("1037.45")},
                                   {QStringLiteral("taxNormalized"), decimal("197.11")}});
    // The floor options drop the decimals and also the thousands separator: 1234.56 becomes
    // "1234", while the full form is "1,234.56". QYTokenNet does not follow "normalizedFloor" and
    // still writes 1,037.45 in full.
    struct Case
    {
        const char* kind;
        std::optional<QString> option;
        std::optional<QString> expected;
    } cases[] = {
        {"QYTokenAmount", std::nullopt, QStringLiteral("1,234.56")},
        {"QYTokenAmount", QStringLiteral("normalizedFloor"), QStringLiteral("1234")},
        {"QYTokenAmount", QStringLiteral("original"), QStringLiteral("100.00")},
        {"QYTokenAmount", QStringLiteral("originalFloor"), QStringLiteral("100")},
        {"QYTokenNet", QStringLiteral("normalizedFloor"), QStringLiteral("1,037.45")},
        {"QYTokenNet", QStringLiteral("original"), QStringLiteral("84.03")},
        {"QYTokenTax", std::nullopt, QStringLiteral("197.11")},
        {"QYTokenTax", QStringLiteral("original"), std::nullopt}, // no amount: nothing, whatever the option
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.option.value_or(QString()).toStdString());
        auto amount = token(c.kind, "gross", c.option);
        // The result is nested, and value_or() flattens it: no result at all and a result without
        // a text both compare as nullopt here.
        EXPECT_EQ(amount->transformedObject(document).value_or(std::nullopt), c.expected);
    }
}

// A slash typed in the template separates folders, while one inside a value must not, or a
// contact's name could move the file elsewhere.
TEST_F(TemplateTokensTest, FilePathsKeepTypedFoldersButNoValueAddsOne)
{
    // The values hold what is awkward in a path: slashes, a name made of two dots, and a zero
    // character. QStringLiteral takes the length from the literal, so the zero does not cut the
    // title short.
    const MapTokenObject document({{QStringLiteral("zqContactTitle"), QStringLiteral("../Acme/Sub")},
                                   {QStringLiteral("zqCategoryTitle"), QStringLiteral("..")},
                                   {QStringLiteral("title"), QStringLiteral("a\u0000b")}});
    const TokenTemplate path{token("QYToken", "category"), QStringLiteral("/"), token("QYToken", "contact"),
                             QStringLiteral(" - "), token("QYToken", "title")};
    const auto result = QYToken::filePathForObject(document, path);
    ASSERT_TRUE(result);
    const QStringList parts = result->split(QLatin1Char('/'));
    // One typed slash makes two parts. The two slashes in the contact's title must not raise that
    // number.
    ASSERT_EQ(parts.size(), 2) << result->toStdString();
    // A part that is just ".." would mean the parent folder, so its dots are replaced.
    EXPECT_EQ(parts[0], QStringLiteral("--"));
    EXPECT_FALSE(parts[1].contains(QChar(0)));
    // The slashes became "-", but the leading dots stay, as they are no longer the whole name of
    // the part. The check ends at "a" because what takes the place of the zero character is left
    // open.
    EXPECT_TRUE(parts[1].startsWith(QStringLiteral("..-Acme-Sub - a"))) << parts[1].toStdString();
    // The same template as plain text keeps the values as they are.
    EXPECT_EQ(QYToken::stringForObject(document, TokenTemplate{token("QYToken", "contact")}),
              QStringLiteral("../Acme/Sub"));
}

// An option pairs the value stored in the token with the text shown in the menu. Samples stand in
// for real values where a template is displayed without a document.
TEST_F(TemplateTokensTest, OptionMenusAndSamples)
{
    const auto counter = token("QYTokenCounter", "counter");
    ASSERT_EQ(counter->options().size(), 10);
    // The entry at index 2 stands for width 3 and shows it as three zeros. The menu has ten
    // entries, which fits width 11 being treated as unknown in the table of formats.
    EXPECT_EQ(counter->options()[2], (TokenOption{QStringLiteral("3"), QStringLiteral("000")}));
    const auto uid = token("QYTokenUID", "uid");
    // The short sample is the end of the long one, six characters, just as a real uid is
    // shortened.
    EXPECT_EQ(uid->options(),
              (QList<TokenOption>{{QStringLiteral("long"), QStringLiteral("Long: 08105834d80b4c6c9cf5027b6cd4027e")},
                                  {QStringLiteral("short"), QStringLiteral("Short: d4027e")}}));
    const auto amount = token("QYTokenAmount", "gross");
    ASSERT_EQ(amount->options().size(), 4);
    EXPECT_EQ(amount->options()[0], (TokenOption{QStringLiteral("normalized"), QStringLiteral("EUR")}));
    EXPECT_EQ(token("QYTokenDate", "date")->options().size(), 8);
    EXPECT_TRUE(token("QYToken", "title")->options().isEmpty());

    EXPECT_EQ(token("QYTokenAmount", "gross")->sampleString(), QStringLiteral("119.00"));
    EXPECT_EQ(token("QYTokenTags", "tags")->sampleString(), QStringLiteral("tag1 tag2 tag3"));
    EXPECT_EQ(token("QYToken", "name")->sampleString(), QStringLiteral("123"));
    // A key without a sample of its own gives a text that names the key, so the token still shows
    // up in the line.
    EXPECT_EQ(token("QYToken", "nothing")->sampleString(), QStringLiteral("<#nothing key=nothing>"));
}

using DocumentTemplates = modeltest::ModelTest;

// Tells apart two cases that look alike. A value that is missing is skipped, but a name the
// document does not know at all ends the evaluation with nothing, even when other tokens have
// values.
TEST_F(DocumentTemplates, ADocumentAnswersItsValuesAndAnUnknownNameEndsTheEvaluation)
{
    DocumentSchema* document = newDocument();
    document->setValue(QStringLiteral("name"), QStringLiteral("R-7"));
    ContactSchema* contact = newRecord<ContactSchema>(QStringLiteral("Acme"));
    // The document refers to its contact by uid, so the token has to look up the record to reach
    // the title.
    document->setValue(QStringLiteral("contact"), contact->uid());
    const DocumentTokenObject object(*document);
    // Stored under the contact's former key, the token still names the contact.
    const TokenTemplate tokens{token("QYToken", "name"), QStringLiteral(" "), token("QYToken", "sender.title")};
    EXPECT_EQ(QYToken::stringForObject(object, tokens), QStringLiteral("R-7 Acme"));

    // The capture has to exist before the evaluation, or the error would be written before
    // anything listens.
    testsupport::LogCapture log;
    // The name alone would give R-7. The unknown key today discards that too, so no half-filled
    // text is returned.
    EXPECT_EQ(QYToken::stringForObject(object, TokenTemplate{token("QYToken", "name"), token("QYTokenDate", "today")}),
              std::nullopt);
    EXPECT_TRUE(log.contains(QStringLiteral("today"), MuraLog::Error));
    // The reference numbers' dictionary has the date.
    const MapTokenObject reference({{QStringLiteral("today"), QDateTime(QDate(2024, 2, 1), QTime(9, 0))}});
    // The same key works once the object has an entry for it, so the failure above lies with the
    // document and not with the token.
    EXPECT_EQ(QYToken::stringForObject(reference, TokenTemplate{token("QYTokenDate", "today", QStringLiteral("year"))}),
              QStringLiteral("2024"));
}

} // namespace

namespace {

// With the export layer registered, new libraries get its default templates and the records'
// file names and the reference numbers come from its tokens.
TEST_F(DocumentTemplates, TheRegisteredTemplatesServeTheLibraryAndTheRecords)
{
    // Both services start from null, so what is used below has to come from
    // registerExportServices(). The two holders must therefore be set up before that call.
    ScopedService<LibraryTemplates> templates(nullptr);
    ScopedService<ExportServices> records(nullptr);
    registerExportServices();

    auto library = libraryTemplates();
    // The library hands out templates as stored text, which has to be decoded before its elements
    // can be looked at.
    const auto reference =
        zqTemplateUnserialize(library->defaultTemplate(LibraryTemplates::DefaultTemplate::Reference));
    ASSERT_TRUE(reference);
    ASSERT_EQ(reference->size(), 1);
    // std::get throws if the element is a text, so this also checks that the single element is a
    // token.
    EXPECT_EQ(std::get<std::shared_ptr<QYToken>>(reference->first())->className(), QStringLiteral("QYTokenCounter"));
    // Without an option the counter is not padded, so 7 stays "7". This call takes the stored text
    // and does the decoding itself.
    EXPECT_EQ(library->stringForObject({{QStringLiteral("counter"), 7}},
                                       library->defaultTemplate(LibraryTemplates::DefaultTemplate::Reference)),
              QStringLiteral("7"));
    EXPECT_EQ(library->defaultTemplate(LibraryTemplates::DefaultTemplate::PDFBottomLeft),
              library->defaultTemplate(LibraryTemplates::DefaultTemplate::BankReason));

    DocumentSchema* document = newDocument();
    // The slash is there for the bank reason below, which is plain text and must keep it.
    document->setValue(QStringLiteral("title"), QStringLiteral("Miete / März"));
    document->setValue(QStringLiteral("date"), QDateTime(QDate(2024, 3, 1), QTime(12, 0)));
    ContactSchema* contact = newRecord<ContactSchema>(QStringLiteral("Acme"));
    document->setValue(QStringLiteral("contact"), contact->uid());
    auto exporter = exportServices();
    ASSERT_TRUE(exporter);
    const auto path =
        exporter->filePathForObject(*document, library->defaultTemplate(LibraryTemplates::DefaultTemplate::Export));
    ASSERT_TRUE(path);
    // The document has no category, so the path begins with the slash that follows the empty
    // place.
    EXPECT_TRUE(path->startsWith(QStringLiteral("/2024-03-01-Acme-"))) << path->toStdString();
    // The tail is checked by its length alone: six characters, as many as the short form of a uid
    // has.
    EXPECT_EQ(path->size(), QStringLiteral("/2024-03-01-Acme-").size() + 6);
    EXPECT_EQ(
        exporter->stringForObject(*document, library->defaultTemplate(LibraryTemplates::DefaultTemplate::BankReason)),
        QStringLiteral("Miete / März"));
    // Takes back the registration, so that tests running later in the same process do not find
    // these services.
    unregisterExportServices();
}

} // namespace

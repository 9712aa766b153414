#include "window/VatHandOff.h"
#include "support/MainLoop.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

Decimal dec(const char* text)
{
    return Decimal::fromString(QString::fromLatin1(text));
}

VatHandOff::Document doc(bool credit, const QDate& day, const char* net, const char* tax,
                         QMap<QString, Decimal> details = {})
{
    VatHandOff::Document d;
    d.credit = credit;
    d.significantDate = QDateTime(day, QTime(0, 0));
    d.net = dec(net);
    d.tax = dec(tax);
    d.taxDetails = std::move(details);
    return d;
}

QVariantMap figuresOf(const QVariantMap& declaration)
{
    return declaration.value(QStringLiteral("UStVA")).toMap().value(QStringLiteral("Kennziffern")).toMap();
}

} // namespace

// One month gives its number, one quarter 41 to 44, anything else no period.
TEST(VatHandOffTest, PeriodOfTheDocuments)
{
    const struct
    {
        QDate first, last;
        const char* period;
    } cases[] = {
        {QDate(2024, 1, 5), QDate(2024, 3, 20), "41"},  {QDate(2024, 1, 5), QDate(2024, 1, 20), "1"},
        {QDate(2023, 12, 20), QDate(2024, 1, 5), ""},   {QDate(2024, 4, 1), QDate(2024, 6, 30), "42"},
        {QDate(2024, 3, 31), QDate(2024, 4, 1), ""},    {QDate(2024, 12, 1), QDate(2024, 12, 31), "12"},
        {QDate(2024, 10, 2), QDate(2024, 11, 9), "44"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VatHandOff::period(c.first, c.last), QString::fromLatin1(c.period))
            << c.first.toString().toStdString() << " " << c.last.toString().toStdString();
}

// The form's figures: the nets of the 19 % and 7 % taxes rounded down to whole euros, the rest of
// the income's net and tax, and the tax of the expenses.
TEST(VatHandOffTest, FiguresOfIncomeAndExpenses)
{
    const QList<VatHandOff::Document> documents{
        doc(true, QDate(2024, 2, 1), "300.00", "26.00",
            {{QStringLiteral("19"), dec("19.00")}, {QStringLiteral("7"), dec("7.00")}}),
        doc(true, QDate(2024, 2, 3), "50.00", "3.80", {{QStringLiteral("19"), dec("3.80")}}),
        doc(false, QDate(2024, 2, 9), "100.00", "12.50"),
        doc(false, QDate(2024, 2, 28), "10.00", "0.70"),
    };
    const QVariantMap declaration = VatHandOff::declaration(documents);
    const QVariantMap figures = figuresOf(declaration);
    EXPECT_EQ(figures.value(QStringLiteral("81")).toString(), QStringLiteral("120")); // 22.80 at 19 %
    EXPECT_EQ(figures.value(QStringLiteral("86")).toString(), QStringLiteral("100"));
    EXPECT_EQ(figures.value(QStringLiteral("35")).toString(), QStringLiteral("130")); // 350 - 100 - 120
    EXPECT_EQ(figures.value(QStringLiteral("36")).toString(), QStringLiteral("0,00"));
    EXPECT_EQ(figures.value(QStringLiteral("66")).toString(), QStringLiteral("13,20"));
    const QVariantMap form = declaration.value(QStringLiteral("UStVA")).toMap();
    EXPECT_EQ(form.value(QStringLiteral("Veranlagungsjahr")).toString(), QStringLiteral("2024"));
    EXPECT_EQ(form.value(QStringLiteral("Voranmeldungszeitraum")).toString(), QStringLiteral("2"));
    EXPECT_EQ(form.value(QStringLiteral("Berichtigung")), QVariant(false));

    // Expenses only: the expenses' tax, "0,00" without any, and no income figures.
    const QVariantMap none = figuresOf(VatHandOff::declaration({doc(false, QDate(2024, 5, 1), "0", "0")}));
    EXPECT_EQ(none.keys(), QStringList{QStringLiteral("66")});
    EXPECT_EQ(none.value(QStringLiteral("66")).toString(), QStringLiteral("0,00"));
}

// The form takes amounts to the cent: never every decimal a computation left.
TEST(VatHandOffTest, AmountsGoToTheFormToTheCent)
{
    for (const auto& [value, text] :
         {std::pair{"119.123456789", "119,12"}, std::pair{"10.005", "10,01"}, std::pair{"-0.05", "-0,05"},
          std::pair{"7", "7,00"}, std::pair{"1234.5", "1234,50"}})
        EXPECT_EQ(VatHandOff::formatDecimalNumber(dec(value)), QString::fromLatin1(text)) << value;
    EXPECT_EQ(VatHandOff::formatDecimalNumber(std::nullopt), QStringLiteral("0,00"));
    EXPECT_EQ(VatHandOff::formatDecimalNumber(Decimal::notANumber()), QStringLiteral("0,00"));
}

// The file a tax program reads: an XML property list in the private folder, handed to the desktop.
TEST(VatHandOffTest, TheHandOffFileIsAPropertyListTheDesktopOpens)
{
    QTemporaryDir folder;
    const QVariantMap declaration = VatHandOff::declaration(
        {doc(true, QDate(2024, 1, 5), "100.00", "19.00", {{QStringLiteral("19"), dec("19.00")}}),
         doc(false, QDate(2024, 3, 20), "10.00", "1.90")});
    QString opened;
    const auto path = VatHandOff::handOff(declaration, folder.path(), [&](const QString& file) {
        opened = file;
        return true;
    });
    ASSERT_TRUE(path);
    EXPECT_EQ(opened, *path);
    EXPECT_TRUE(path->endsWith(QStringLiteral(".steuerimport")));
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import plistlib,sys,json; d=plistlib.load(open(sys.argv[1],'rb')); "
                                 "print(json.dumps(d, sort_keys=True))"),
                  *path});
    ASSERT_TRUE(python.waitForFinished(testsupport::kWaitLimitMs));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    EXPECT_EQ(
        QString::fromUtf8(python.readAllStandardOutput()).trimmed(),
        QStringLiteral(
            R"({"Ersteller": "Tabrino", "UStVA": {"Berichtigung": false, "Kennziffern": {"35": "0", "36": "0,00", )"
            R"("66": "1,90", "81": "100"}, "Veranlagungsjahr": "2024", "Voranmeldungszeitraum": "41"}})"));
}

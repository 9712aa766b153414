/*
 * Runs the dashboard view with its web page on a library of thirty receipts and holds the page's
 * text against the view's own JSON summary. The fixture makes the receipts; show() hands a choice
 * of them to a view, waits for its signal and returns the parsed summary. The tests then run
 * scripts in the page to read its elements back. A table test covers the addresses the page guard
 * lets through, and the last test saves a picture in each palette.
 */
#include "window/DashboardPageGuard.h"
#include "window/QYDashboardViewController.h"

#include "DashboardPage.h"

#include "../library/LibraryFixture.h"
#include "support/MainLoop.h"

#include "model/AttributeKeys.h"
#include "model/CategorySchema.h"
#include "model/ContactSchema.h"
#include "model/DocumentSchema.h"

#include "kit/DarkPalette.h"

#include "foundation/JsonReader.h"

#include <QApplication>
#include <QDir>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace {

using librarytest::LibraryFixture;

// The receipts follow from their index alone, so a test can pick one by its place in uids: 0 is
// income, 1 and 2 are expenses, 3 is income again.
class DashboardViewTest : public LibraryFixture
{
protected:
    void SetUp() override
    {
        // The base class is set up first and torn down last, so the library is opened and closed
        // while the fixture beneath it stands.
        LibraryFixture::SetUp();
        library = open(computerA);
        ASSERT_TRUE(library);
        // Thirty receipts over two years: income and expenses, several months.
        for (int i = 0; i < 30; ++i) {
            const QString uid = addDocument(*library, QStringLiteral("Receipt %1").arg(i), librarytest::pdfBytes("r"));
            DocumentSchema* doc = document(*library, uid);
            // Every third receipt is income, which makes ten of income and twenty of expenses.
            doc->setZqIsCredit(i % 3 == 0);
            // In the library's own currency a receipt needs no exchange rate to count in the sums.
            doc->setZqCurrencyCode(library->currency());
            // The amount is put together as text, so its cents are exact. Index 0 gives 10.00, 1
            // gives 17.11 and 12 gives 94.22; the padding to two digits keeps the zeros of the
            // first.
            doc->setZqGross(
                Decimal::fromString(QStringLiteral("%1.%2").arg(10 + i * 7).arg(i % 10 * 11, 2, 10, QLatin1Char('0'))));
            // The day stays within 1 to 28 and so exists in any month. Index 13 falls on 14
            // February 2024. Year and month both follow the parity of the index, so 2023 gets the
            // odd months and 2024 the even ones.
            doc->setDayDate(QDateTime(QDate(2023 + i % 2, 1 + i % 12, 1 + i % 28), QTime(0, 0)));
            uids.append(uid);
        }
        ASSERT_TRUE(library->moc()->zqSaveAndHandleError());
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown also after a failed assertion in SetUp, when the library may
        // be null.
        if (library)
            library->close();
        LibraryFixture::TearDown();
    }

    // Shows the documents and waits until the page has their summary.
    QVariantMap show(QYDashboardViewController& view, const QStringList& shown)
    {
        int before = 0;
        QObject::connect(&view, &QYDashboardViewController::summaryShown, &view, [&] { ++before; });
        view.setRepresentedObject(library, QStringLiteral("All"), shown);
        // An ASSERT cannot be used in a function that returns a value. After a timeout the failure
        // is recorded and the function still returns what the view holds.
        EXPECT_TRUE(testsupport::pumpUntil([&] { return before > 0; }));
        // Text that does not parse becomes an empty map, which callers can tell from a real
        // summary.
        return parseJson(view.lastJson().toUtf8()).value_or(QVariant()).toMap();
    }

    QYTabrinoLibraryPtr library;
    // In the order of creation, so the position here is the index the receipt's values were made
    // from.
    QStringList uids;
};

} // namespace

// The page shows the summary's sums, read back from its own document, and follows the selection.
TEST_F(DashboardViewTest, ThePageShowsTheSumsOfTheShownDocuments)
{
    QYDashboardViewController view;
    view.resize(900, 700);
    view.show();
    const QVariantMap all = show(view, uids);
    ASSERT_FALSE(all.isEmpty());
    EXPECT_EQ(all.value(QStringLiteral("count")).toInt(), 30);
    // Reads the text of one element of the live page by its id, anew at each call, so it also
    // serves after the selection changes.
    const auto text = [&](const char* id) {
        return dashboardtest::evaluate(
                   view, QStringLiteral("document.getElementById('%1').textContent").arg(QLatin1String(id)))
            .toString();
    };
    // The page has to show the summary's value character for character; the test does no sums of
    // its own.
    EXPECT_EQ(text("total-value"), all.value(QStringLiteral("gross")).toString());
    EXPECT_EQ(text("credit-value"),
              all.value(QStringLiteral("credit")).toMap().value(QStringLiteral("gross")).toString());
    EXPECT_EQ(text("debit-value"),
              all.value(QStringLiteral("debit")).toMap().value(QStringLiteral("gross")).toString());
    EXPECT_EQ(text("info-value"), QStringLiteral("30"));
    EXPECT_EQ(dashboardtest::evaluate(view, QStringLiteral("document.querySelectorAll('#bars').length")).toInt(), 1);

    // The same view gets a smaller choice, receipts 0 and 1, one of income and one of expenses.
    const QVariantMap two = show(view, uids.mid(0, 2));
    EXPECT_EQ(two.value(QStringLiteral("count")).toInt(), 2);
    // The two sums must differ, or a page still showing the old total would pass the next check.
    EXPECT_NE(two.value(QStringLiteral("gross")), all.value(QStringLiteral("gross")));
    EXPECT_EQ(text("total-value"), two.value(QStringLiteral("gross")).toString());
    EXPECT_EQ(text("info-value"), QStringLiteral("2"));
}

// A receipt in a foreign currency without its exchange rate is in no sum, and the page says how
// many each card's sum leaves out.
TEST_F(DashboardViewTest, ThePageSaysHowManyReceiptsTheSumsLeaveOut)
{
    // Receipt 1 is an expense. It gets a foreign currency but no rate, so it drops out of the
    // sums.
    DocumentSchema* kronor = document(*library, uids[1]);
    kronor->setValue(attr::currencyCode, QStringLiteral("SEK"));
    ASSERT_TRUE(library->moc()->zqSaveAndHandleError());
    QYDashboardViewController view;
    view.resize(900, 700);
    view.show();
    const QVariantMap all = show(view, uids);
    EXPECT_EQ(all.value(QStringLiteral("withoutRate")).toInt(), 1);
    // The expected line is built from the text the summary itself carries, with the count put in
    // for its placeholder, so the test does not depend on the wording.
    const QString line = all.value(QStringLiteral("strings"))
                             .toMap()
                             .value(QStringLiteral("WithoutRate"))
                             .toString()
                             .replace(QStringLiteral("%@"), QStringLiteral("1"));
    // The script joins the card's lines with a bar so that they come back as one string, which is
    // split again here.
    const auto lines = [&](const char* card) {
        return dashboardtest::evaluate(view, QStringLiteral("[...document.querySelectorAll('#card-%1 .line')]"
                                                            ".map((l) => l.textContent).join('|')")
                                                 .arg(QLatin1String(card)))
            .toString()
            .split(u'|');
    };
    EXPECT_TRUE(lines("total").contains(line)) << lines("total").join(u'|').toStdString();
    // The receipt counts against its own side only: the total and that side mention it, the other
    // side must not.
    EXPECT_EQ(lines(kronor->zqIsCredit() ? "credit" : "debit").contains(line), true);
    EXPECT_FALSE(lines(kronor->zqIsCredit() ? "debit" : "credit").contains(line)) << "nothing left out there";
}

// The page reaches nothing but what is built into the program.
TEST(DashboardPageGuardTest, OnlyThePagesOwnSchemes)
{
    // Built-in resources and inline data pass. Everything else in the table is refused, addresses
    // on the same computer and local files included.
    const struct
    {
        const char* url;
        bool allowed;
    } cases[] = {
        {"qrc:/dashboard/index.html", true},     {"data:image/png;base64,AAAA", true},
        {"https://example.com/chart.js", false}, {"http://127.0.0.1:8080/", false},
        {"file:///etc/passwd", false},           {"ftp://example.com/x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DashboardPageGuard::allows(QUrl(QString::fromLatin1(c.url))), c.allowed) << c.url;
}

// The dashboard as a user sees it, light and dark, with categories, contacts and tags.
TEST_F(DashboardViewTest, Screenshots)
{
    const char* contacts[] = {"Stadtwerke", "Bürobedarf Müller", "Hosting AG", "Kunde Schmidt", "Kunde Weber"};
    const char* categories[] = {"Energie", "Büro", "IT", "Umsatz", "Umsatz"};
    for (int i = 0; i < uids.size(); ++i) {
        DocumentSchema* doc = document(*library, uids[i]);
        // One index picks both the contact and the category, with 3 and 4 kept for income. Receipt
        // 3 is income and gets 4; receipt 4 is an expense and gets 1.
        const int k = doc->zqIsCredit() ? 3 + i % 2 : i % 3;
        // The document refers to its contact by uid, not by title; the category below works the
        // same way.
        doc->setValue(
            attr::contact,
            doc->assignByTitle(QString::fromUtf16(ContactSchema::kEntityName), QString::fromUtf8(contacts[k]))->uid());
        doc->setValue(attr::category, doc->assignByTitle(QString::fromUtf16(CategorySchema::kEntityName),
                                                         QString::fromUtf8(categories[k]))
                                          ->uid());
        doc->zqTagsSetByString(i % 4 == 0 ? QStringList{QStringLiteral("Reise")}
                                          : QStringList{QStringLiteral("Projekt A")});
    }
    ASSERT_TRUE(library->moc()->zqSaveAndHandleError());
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    // The palette belongs to the whole application, so the one in force at the start is kept for
    // the light pass and put back after the loop.
    const QPalette light = QApplication::palette();
    for (const bool dark : {false, true}) {
        // Set before the view is made, so that the view starts out with this palette.
        QApplication::setPalette(dark ? darkPalette() : light);
        QYDashboardViewController view;
        view.resize(900, 900);
        view.show();
        show(view, uids);
        ASSERT_TRUE(dashboardtest::painted(view));
        EXPECT_TRUE(view.grab().save(
            folder + (dark ? QStringLiteral("/dashboard-dark.png") : QStringLiteral("/dashboard-light.png"))));
    }
    QApplication::setPalette(light);
}

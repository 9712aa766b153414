#include "window/TreeInputReader.h"

#include "../library/LibraryFixture.h"

#include "model/SettingsSchema.h"

#include <QTimeZone>

namespace {

using librarytest::LibraryFixture;

QStringList yearUids(const QYTreeFactory::TreeInput& input)
{
    QStringList uids;
    const QYTreeObjectPtr journal = nodeForUID(QYTreeFactory::generateContent(input), QStringLiteral("journal"));
    if (journal)
        for (const QYTreeObjectPtr& year : journal->children())
            uids.append(year->uid());
    return uids;
}

} // namespace

// The journal's years come from one date per financial year; they must be the years of all the
// live documents' dates, across financial-year starts, gaps and the payment date.
TEST_F(LibraryFixture, JournalYearsOfTheTreeInputAreTheYearsOfAllDocuments)
{
    QYTabrinoLibraryPtr library = open(computerA);
    ASSERT_TRUE(library);
    ManagedObjectContext* moc = library->moc().get();
    const auto at = [](int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(12, 0), QTimeZone::utc()); };
    struct Doc
    {
        QDateTime date, paymentDate;
        bool archived;
    };
    const QList<Doc> docs = {
        {at(2019, 3, 1), {}, true}, // archived: no year of its own
        {at(2020, 6, 30), at(2020, 7, 1), false},
        {at(2020, 7, 1), {}, false},
        {at(2021, 1, 15), at(2021, 1, 20), false},
        {at(2023, 12, 31), at(2024, 1, 2), false}, // a gap before it
        {at(2023, 12, 31), {}, false},
        {{}, at(2025, 2, 1), false}, // a payment date only
    };
    for (const Doc& d : docs) {
        DocumentSchema* doc = DocumentSchema::zqMakeDocumentSchema(moc);
        doc->setValue(QStringLiteral("date"), d.date);
        doc->setValue(QStringLiteral("paymentDate"), d.paymentDate);
        doc->setValue(QStringLiteral("archived"), d.archived);
    }
    ASSERT_TRUE(moc->zqSaveAndHandleError());

    struct Row
    {
        int month, day;
        bool payment;
        QStringList years;
    };
    const QList<Row> rows = {
        {1, 1, false, {u"journal/2023"_qs, u"journal/2021"_qs, u"journal/2020"_qs, u"journal/others"_qs}},
        {7, 1, false, {u"journal/2023"_qs, u"journal/2020"_qs, u"journal/2019"_qs, u"journal/others"_qs}},
        {1,
         1,
         true,
         {u"journal/2025"_qs, u"journal/2024"_qs, u"journal/2021"_qs, u"journal/2020"_qs, u"journal/others"_qs}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.month * 100 + row.day + (row.payment ? 10000 : 0));
        SettingsSchema* settings = library->settingsShare();
        ASSERT_TRUE(settings);
        settings->setZqFinancialYearMonth(row.month);
        settings->setZqFinancialYearDay(row.day);
        settings->setValue(QStringLiteral("sPaymentDateSignificant"), row.payment);
        ASSERT_TRUE(moc->zqSaveAndHandleError());
        const QYTreeFactory::TreeInput input = readTreeInput(*moc, at(2026, 1, 1), false, {});
        EXPECT_EQ(yearUids(input), row.years);
    }
}

#include "window/DocumentListModel.h"
#include "window/DocumentRowDelegate.h"
#include "window/LibraryWindow.h"
#include "window/MainViewController.h"

#include "../library/LibraryFixture.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QSet>
#include <QTableView>

namespace {

class DocumentRowsTest : public librarytest::LibraryFixture
{
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        library = open(computerA);
        ASSERT_TRUE(library);
    }
    void TearDown() override
    {
        if (library)
            library->close();
        LibraryFixture::TearDown();
    }

    QString make(const QString& title, bool star, std::optional<bool> confirmed, int statusCode = 0, bool paid = true)
    {
        DocumentSchema* doc = DocumentSchema::zqMakeDocumentSchema(library->moc().get());
        doc->setValue(QStringLiteral("title"), title);
        doc->setValue(QStringLiteral("star"), star);
        doc->setValue(QStringLiteral("confirmed"), confirmed ? QVariant(*confirmed) : QVariant());
        if (paid)
            doc->setValue(QStringLiteral("paymentDate"), QDateTime(QDate(2024, 5, 2), QTime(12, 0), Qt::UTC));
        if (statusCode)
            doc->setValue(QStringLiteral("statusCode"), statusCode);
        doc->setValue(QStringLiteral("date"), QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC));
        return doc->uid();
    }

    static QString screenshotPath(const QString& name)
    {
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
        QDir().mkpath(folder);
        return folder + u'/' + name;
    }

    QYTabrinoLibraryPtr library;
};

} // namespace

// The slots of the icon column, measured from the row's bottom, all inside a row of the list.
TEST(DocumentRowDelegateTest, SlotsStackInsideTheRow)
{
    const int h = DocumentRowDelegate::rowHeight;
    const int upper = DocumentRowDelegate::iconTop(StatusIcons::upper, h);
    const int single = DocumentRowDelegate::iconTop(StatusIcons::single, h);
    const int lower = DocumentRowDelegate::iconTop(StatusIcons::lower, h);
    EXPECT_LT(upper, single);
    EXPECT_LT(single, lower);
    EXPECT_EQ(single - upper, StatusIcons::upper - StatusIcons::single);
    EXPECT_EQ(lower - single, StatusIcons::single - StatusIcons::lower);
    EXPECT_GE(upper, 0);
    EXPECT_LE(lower + DocumentRowDelegate::iconSize, h);
    // The upper and the lower icon do not overlap.
    EXPECT_GE(lower - upper, DocumentRowDelegate::iconSize);
}

// The list's rows take their icons from the shown node and the record: a starred unconfirmed
// record stacks the mark over the star; in the unpaid node the due days show instead.
TEST_F(DocumentRowsTest, RowsDrawTheirStatusIcons)
{
    const QString both = make(QStringLiteral("A starred, unconfirmed"), true, false);
    const QString star = make(QStringLiteral("B starred, confirmed"), true, true);
    const QString plain = make(QStringLiteral("C confirmed"), false, true);
    const QString missing = make(QStringLiteral("D confirmation missing"), false, std::nullopt);
    const QString duplicate = make(QStringLiteral("E duplicate"), true, true, 333);
    const QString unpaid = make(QStringLiteral("F starred, unpaid"), true, true, 0, false);
    ASSERT_TRUE(library->moc()->zqSaveAndHandleError());

    LibraryWindow window(library->moc(), {});
    window.finishLoading();
    window.show();
    ASSERT_TRUE(testsupport::pumpUntil([&] {
        return window.controller()->treesApplied() > 0 && !window.documents()->isLoading()
               && window.documents()->rowCount() == 6;
    }));
    auto* delegate = qobject_cast<DocumentRowDelegate*>(
        window.documentList()->itemDelegateForColumn(DocumentListModel::TitleColumn));
    ASSERT_TRUE(delegate);
    const auto icons = [&](const QString& uid) { return delegate->iconsAt(window.documents()->rowOfUid(uid)); };

    EXPECT_EQ(icons(both).mark, QStringLiteral("ListUnconfirmed"));
    EXPECT_EQ(icons(both).markY, StatusIcons::upper);
    EXPECT_TRUE(icons(both).starShown);
    EXPECT_EQ(icons(both).starY, StatusIcons::lower);
    EXPECT_EQ(icons(star).starY, StatusIcons::single);
    EXPECT_TRUE(icons(star).mark.isEmpty());
    EXPECT_FALSE(icons(plain).starShown);
    EXPECT_TRUE(icons(plain).mark.isEmpty());
    EXPECT_TRUE(icons(missing).mark.isEmpty());   // a missing flag counts as confirmed
    EXPECT_TRUE(icons(duplicate).mark.isEmpty()); // a duplicate is marked in the recent imports only
    // The library shows payments: an unpaid receipt is marked, over its star.
    EXPECT_EQ(icons(unpaid).unpaid, QStringLiteral("ListUnpaid"));
    EXPECT_EQ(icons(unpaid).unpaidY, StatusIcons::upper);
    EXPECT_EQ(icons(unpaid).starY, StatusIcons::lower);
    window.documentList()->resizeColumnToContents(DocumentListModel::TitleColumn);
    QApplication::processEvents();
    ASSERT_TRUE(window.documentList()->grab().save(screenshotPath(QStringLiteral("document-rows.png"))));

    // The icons are the row's image views: in their own colours, and in the selection's text
    // colour on a selected row.
    QTableView* list = window.documentList();
    const auto iconColumn = [&](const QString& uid) {
        const QRect row = list->visualRect(window.documents()->index(window.documents()->rowOfUid(uid), 0));
        const QImage shot = list->viewport()
                                ->grab(QRect(row.topLeft(), QSize(DocumentRowDelegate::iconColumnWidth, row.height())))
                                .toImage();
        QSet<QRgb> colours;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                colours.insert(shot.pixel(x, y));
        return colours;
    };
    const QPalette::ColorGroup group = window.isActiveWindow() ? QPalette::Active : QPalette::Inactive;
    const QRgb selectedInk = list->palette().color(group, QPalette::HighlightedText).rgb();
    const QRgb unconfirmedBlue = qRgb(0x2f, 0x7c, 0xf6);
    EXPECT_TRUE(iconColumn(both).contains(unconfirmedBlue));
    list->selectRow(window.documents()->rowOfUid(both));
    QApplication::processEvents();
    const QSet<QRgb> selected = iconColumn(both);
    EXPECT_FALSE(selected.contains(unconfirmedBlue));
    EXPECT_TRUE(selected.contains(selectedInk));
    EXPECT_TRUE(iconColumn(star).contains(qRgb(0xf5, 0xb8, 0x00))); // the star of a row not selected
    list->clearSelection();

    // The icons as drawn, large: star, unconfirmed, duplicate, and the three unpaid stages.
    QImage sheet(6 * 40, 40, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    const QStringList names{
        QStringLiteral("Star"),       QStringLiteral("ListUnconfirmed"),  QStringLiteral("ListDuplicate"),
        QStringLiteral("ListUnpaid"), QStringLiteral("ListUnpaidOrange"), QStringLiteral("ListUnpaidRed")};
    for (int i = 0; i < names.size(); ++i)
        DocumentRowDelegate::paintIcon(&painter, names[i], QRectF(i * 40 + 6, 6, 28, 28), window.palette());
    painter.end();
    ASSERT_TRUE(sheet.save(screenshotPath(QStringLiteral("status-icons.png"))));
}

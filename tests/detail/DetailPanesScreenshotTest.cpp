/*
 * Fills receipts with values, shows them in the detail view with all panes switched on, and saves
 * pictures in a light and a dark palette. The first test covers an ordinary receipt with tax,
 * contact, tags and notes. The second moves from one receipt to another and measures whether a
 * hint label keeps the height its text needs at several window sizes. Records are saved before
 * they are shown, and each test waits for the PDF before it looks at the panes.
 */
#include "PanesFixture.h"

#include "detail/DocumentDetailView.h"
#include "detail/PaneRegistry.h"
#include "detail/PdfPageCache.h"
#include "detail/PdfView.h"
#include "detail/QYInfoBank.h"
#include "detail/ScriptFoundSource.h"

#include "model/ContactSchema.h"
#include "model/TagSchema.h"

#include "kit/DarkPalette.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPalette>
#include <QScrollArea>

namespace {

using namespace panestest;

const QString kInvoice = QStringLiteral(PAPYRANT_TEST_DATA "/invoices/pdf-text/corpus/ZUGFeRDv2/correct/symtrax/"
                                                           "Beispiele/EN16931/zugferd_2p1_EN16931_1_Teilrechnung.pdf");

// The folder lies beside the test program and is made on first use. If it cannot be made, saving
// the picture returns false and the caller's expectation fails.
QString screenshotPath(const QString& name)
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder + u'/' + name;
}

class DetailPanesScreenshot : public PanesFixture
{
};

// The detail of a filled-in receipt with every pane, light and dark, for people to look at.
TEST_F(DetailPanesScreenshot, DetailWithItsPanes)
{
    showAllPanes(true);
    DocumentSchema* doc = receipt("Teilrechnung 471102", "529.87");
    doc->setValue(u"date"_qs, QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    doc->setValue(u"reference"_qs, u"R-2024-0042"_qs);
    // The figures agree: 529.87 less 84.60 leaves 445.27 net, and 19 % of that is 84.60. The sum
    // is updated afterwards because it is drawn from the tax details.
    doc->zqSetTaxDetailWithPercent(19, dec("84.60"));
    doc->zqTaxUpdateSum();
    ContactSchema* contact = BaseSchema::zqCreateRecord<ContactSchema>(moc, {}, u"Lieferant GmbH"_qs);
    // The document refers to its contact by uid, not by pointer, so the contact has to be created
    // first.
    doc->setValue(u"contact"_qs, contact->uid());
    doc->setZqTags({BaseSchema::zqCreateRecord<TagSchema>(moc, {}, u"Office"_qs),
                    BaseSchema::zqCreateRecord<TagSchema>(moc, {}, u"Travel"_qs)});
    doc->setValue(u"notes"_qs, u"Second part of the order; paid by transfer."_qs);
    ASSERT_TRUE(moc->zqSaveAndHandleError());

    DocumentDetailView view(ScriptFoundSource::make(QStringLiteral(PAPYRANT_SCRIPTS_DIR)),
                            [this] { return library->settingsShare()->zqTaxRatesList(); });
    view.resize(1200, 1000);
    view.show();
    // The PDF is given as a path beside the record.
    view.setRecord(doc, kInvoice);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !view.isLoading(); }));
    ASSERT_TRUE(view.infoController());
    EXPECT_EQ(view.infoController()->document(), doc);
    // Without this wait the picture could show an empty page or one without its found values.
    ASSERT_TRUE(testsupport::pumpUntil([&] {
        view.pdfView().repaint();
        return view.pageCache().overlays(0).has_value()
               && !view.pageCache().image(0, view.pdfView().scale() * view.pdfView().devicePixelRatioF()).isNull();
    }));
    EXPECT_TRUE(view.grab().toImage().save(screenshotPath(u"detail-panes-light.png"_qs)));
    // The same view is recoloured, so both pictures show the same state and differ only in the
    // palette.
    view.setPalette(darkPalette());
    EXPECT_TRUE(view.grab().toImage().save(screenshotPath(u"detail-panes-dark.png"_qs)));
    view.setRecord(nullptr, {});
}

// A receipt in a foreign currency shows the amount row; the payment's hint below (no contact yet)
// still shows whole, in the detail's narrowest width as in a wide one.
TEST_F(DetailPanesScreenshot, ThePaymentHintShowsWholeBesideTheAmountRow)
{
    showAllPanes(true);
    DocumentSchema* doc = receipt("Hotel Boston", "412.50");
    doc->setValue(u"currencyCode"_qs, u"USD"_qs);
    doc->setValue(u"iban"_qs, u"DE02120300000000202051"_qs);
    ASSERT_TRUE(moc->zqSaveAndHandleError());
    // The program registers the pane with its scripts' folder.
    PaneRegistry::registerPane(u"QYInfoBank"_qs, [] { return std::make_unique<QYInfoBank>(QString()); });

    DocumentDetailView view(ScriptFoundSource::make(QStringLiteral(PAPYRANT_SCRIPTS_DIR)),
                            [this] { return library->settingsShare()->zqTaxRatesList(); });
    // A second receipt with a contact, shown first so that the hint has to appear through a change
    // of records and not at the first layout.
    DocumentSchema* before = receipt("Stadtwerke", "80.00");
    before->setValue(u"contact"_qs, BaseSchema::zqCreateRecord<ContactSchema>(moc, {}, u"Stadtwerke"_qs)->uid());
    ASSERT_TRUE(moc->zqSaveAndHandleError());
    view.resize(1200, 1000);
    view.show();
    // From a receipt in euros with a contact, whose hint is hidden and whose amount row is not shown.
    view.setRecord(before, kInvoice);
    // Waits until the first receipt is really shown; otherwise the next call would replace it
    // while still loading and no change between two filled layouts would take place.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !view.isLoading(); }));
    view.setRecord(doc, kInvoice);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !view.isLoading(); }));
    auto* hint = view.findChild<QLabel*>(u"contactHint"_qs);
    ASSERT_TRUE(hint);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return hint->isVisible(); }));
    // Also where the panes no longer fit and scroll.
    for (const QSize size : {QSize(1200, 1000), QSize(900, 700), QSize(800, 560)}) {
        // The events are processed before measuring, so that the layout has taken in the new size.
        view.resize(size);
        QApplication::processEvents();
        QWidget* scroll = hint;
        // Climbs to the nearest enclosing scroll area and ends with null if there is none, which
        // the check below reports.
        while (scroll && !qobject_cast<QScrollArea*>(scroll))
            scroll = scroll->parentWidget();
        ASSERT_TRUE(scroll);
        static_cast<QScrollArea*>(scroll)->ensureWidgetVisible(hint);
        QApplication::processEvents();
        // A wrapped text needs more lines the narrower it gets. A label lower than the height for
        // its present width would cut off its last lines.
        EXPECT_GE(hint->height(), hint->heightForWidth(hint->width())) << "at " << size.width() << "x" << size.height();
        // Empty if the label were scrolled out of sight, even though it counts as visible.
        EXPECT_FALSE(hint->visibleRegion().isEmpty());
        // Only the height goes into the name; 1000, 700 and 560 differ, so no picture overwrites
        // another.
        EXPECT_TRUE(view.grab().toImage().save(screenshotPath(u"detail-payment-hint-%1.png"_qs.arg(size.height()))));
    }
    view.resize(1200, 1000);
    QApplication::processEvents();
    EXPECT_TRUE(view.grab().toImage().save(screenshotPath(u"detail-payment-hint-light.png"_qs)));
    view.setPalette(darkPalette());
    EXPECT_TRUE(view.grab().toImage().save(screenshotPath(u"detail-payment-hint-dark.png"_qs)));
    view.setRecord(nullptr, {});
}

} // namespace

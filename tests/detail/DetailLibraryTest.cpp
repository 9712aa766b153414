/*
 * Drives the detail view on a library on disk and follows each edit down to the transaction files.
 * One long test shows a document, clicks a found amount, edits pages through the context menu,
 * takes the edits back, saves, and lastly swaps in a new file as an import would. The steps build
 * on each other: the page edits need the loaded PDF, and the search for transactions needs the
 * gross and the asset set before. Loading, storing and writing finish later than the calls that
 * start them, so the test pumps the event loop until their results are there.
 */
#include "detail/DocumentDetailView.h"
#include "detail/PdfView.h"
#include "detail/ScriptFoundSource.h"
#include "foundation/Notifications.h"
#include "foundation/UndoManager.h"
#include "import/analyze/QYFoundNumber.h"
#include "library/LibraryFixture.h"
#include "model/SettingsSchema.h"
#include "pdf/SmartPDFDocumentManagerGeneric.h"

#include <QJsonDocument>
#include <QMenu>
#include <QMouseEvent>

namespace {

// The detail on a real library: what the user does in it reaches the package's transaction files.

const QString kInvoice = QStringLiteral(PAPYRANT_TEST_DATA "/invoices/pdf-text/corpus/ZUGFeRDv2/correct/symtrax/"
                                                           "Beispiele/EN16931/zugferd_2p1_EN16931_1_Teilrechnung.pdf");

class DetailLibraryTest : public librarytest::LibraryFixture
{
protected:
    // Looks one level down, in the submenus, and returns the first action with exactly this text,
    // or null. The action is reached through the menu, so the menu has to stay alive while the
    // result is used.
    static QAction* pageAction(QMenu& menu, const QString& title)
    {
        for (QAction* action : menu.actions())
            if (QMenu* pages = action->menu())
                for (QAction* page : pages->actions())
                    if (page->text() == title)
                        return page;
        return nullptr;
    }
};

TEST_F(DetailLibraryTest, EditsInTheDetailReachTheTransactionFiles)
{
    auto library = open(computerA);
    ASSERT_TRUE(library);
    // Kept to pick out the transactions this computer writes.
    const QString client = library->sync()->localClientId();
    const QString uid = addDocument(*library, QStringLiteral("Teilrechnung"), librarytest::readAll(kInvoice));
    DocumentSchema* record = document(*library, uid);
    ASSERT_TRUE(record);
    const QString firstAsset = record->zqAsset();

    DocumentDetailView view(ScriptFoundSource::make(QStringLiteral(PAPYRANT_SCRIPTS_DIR)),
                            [&] { return SettingsSchema::zqSingleton(library->moc().get())->zqTaxRatesList(); });
    view.resize(640, 900);
    view.show();
    // The list's search text is marked on the pages of the document shown.
    QString searchText = QStringLiteral("handelsrechnung");
    // Set before the record, so the hits are there once loading ends. The callback reads the
    // string by reference, so clearing it below changes what later lookups receive.
    view.setSearchTextSource([&] { return searchText; });
    view.setRecord(record);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !view.isLoading(); }));
    ASSERT_TRUE(view.pdfModel());
    EXPECT_FALSE(view.pdfView().searchHits().isEmpty());
    searchText.clear();
    const int pages = view.pdfModel()->pdfDoc->pageCount();
    // The test rotates the first page and removes the second, so it needs at least two.
    ASSERT_GE(pages, 2);

    // The found amounts are shown on the first page; a click on one sets the gross.
    PdfView& pdf = view.pdfView();
    // The found values and the page's image arrive separately and after the document itself. The
    // image is asked for in the size it has on the screen, the view's scale times the device pixel
    // ratio.
    ASSERT_TRUE(testsupport::pumpUntil([&] {
        pdf.repaint();
        return view.pageCache().overlays(0).has_value()
               && !view.pageCache().image(0, pdf.scale() * pdf.devicePixelRatioF()).isNull();
    }));
    std::optional<FoundOverlay> amount;
    const QList<FoundOverlay> overlays = *view.pageCache().overlays(0);
    for (const FoundOverlay& overlay : overlays)
        if (overlay.kind == FoundOverlay::Kind::Amount && !amount)
            amount = overlay;
    ASSERT_TRUE(amount) << "no amount found on the first page";
    const QPointF centre = pdf.overlayRect(0, *amount).center();
    QMouseEvent press(QEvent::MouseButtonPress, centre, pdf.mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&pdf, &press);
    // The cast relies on the loop above having taken an overlay of the Amount kind only.
    const Decimal gross = static_cast<const QYFoundNumber&>(*amount->element).decimalNumber();
    ASSERT_EQ(record->zqGross(), gross);

    // Rotate the first page and remove the second through the menu, then undo both.
    int stored = 0;
    // Counts successful stores only. Both edits and both undos write the file, which makes the
    // four awaited further down.
    QObject::connect(&view, &DocumentDetailView::pdfStored, [&](bool ok) { stored += ok ? 1 : 0; });
    const int rotation = view.pdfModel()->page(0)->rotation();
    std::unique_ptr<QMenu> menu = view.contextMenu(pdf.pageRect(0).center().toPoint());
    QAction* rotate = pageAction(*menu, u"Rotate page to the right"_qs);
    ASSERT_TRUE(rotate);
    rotate->trigger();
    // The remainder covers a page that already stands at 270: a further 90 gives 0, not 360.
    EXPECT_EQ(view.pdfModel()->page(0)->rotation(), (rotation + 90) % 360);
    // Replaces the first menu, so the action taken from it must not be used after this. The point
    // decides which page the new menu acts on.
    menu = view.contextMenu(pdf.pageRect(1).center().toPoint());
    QAction* remove = pageAction(*menu, u"Remove page"_qs);
    ASSERT_TRUE(remove);
    remove->trigger();
    EXPECT_EQ(view.pdfModel()->pdfDoc->pageCount(), pages - 1);
    // Undone in reverse order: the first call brings the page back, the second the rotation.
    ASSERT_TRUE(view.undoPageEdit());
    ASSERT_TRUE(view.undoPageEdit());
    EXPECT_EQ(view.pdfModel()->pdfDoc->pageCount(), pages);
    EXPECT_EQ(view.pdfModel()->page(0)->rotation(), rotation);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return stored == 4; }));

    // The record holds the last stored file, a PDF of all pages as they were.
    EXPECT_NE(record->zqAsset(), firstAsset);
    const std::optional<QByteArray> bytes = record->zqAssetData();
    ASSERT_TRUE(bytes);
    const SmartPDFDocument::Ptr written = SmartPDFDocument::fromData(*bytes);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->pageCount(), pages);
    EXPECT_EQ(written->page(0)->rotation(), rotation);
    // The detail kept its document (and its undo steps) instead of opening its own file again.
    library->moc()->zqSaveAndHandleError();
    // Gives reactions to the save time to run. Two undone steps are still waiting to be redone,
    // which a freshly opened document would not have.
    testsupport::pumpFor(50);
    EXPECT_TRUE(view.pdfModel()->undoManager->canRedo());

    // Saved with the library, the gross and the new file reach this computer's transactions.
    const auto reached = [&] {
        // The gross and the asset may stand in different entries, so the flags are gathered over
        // all entries of this document.
        bool grossSeen = false, assetSeen = false;
        for (const QVariant& entry : recordsOfClient(client)) {
            const QVariantMap change = entry.toMap();
            if (change.value(u"_id"_qs) != uid)
                continue;
            // Compared as a number, so it does not matter how the file writes the amount. The key
            // is tested first because a change need not carry a gross.
            if (change.contains(u"gross"_qs) && Decimal::fromString(change.value(u"gross"_qs).toString()) == gross)
                grossSeen = true;
            if (change.value(u"asset"_qs).toString() == record->zqAsset())
                assetSeen = true;
        }
        return grossSeen && assetSeen;
    };
    // The listing of the entries after the operator is built only when the wait fails.
    EXPECT_TRUE(testsupport::pumpUntil(reached)) << [&] {
        QStringList lines;
        for (const QVariant& entry : recordsOfClient(client))
            lines.append(QString::fromUtf8(QJsonDocument::fromVariant(entry).toJson(QJsonDocument::Compact)));
        return lines.join(u'\n').toStdString();
    }();
    // A new file from elsewhere (an import into the document) is shown at once, as it is.
    SmartPDFDocumentManagerGeneric* before = view.pdfModel();
    // A single page, so the page count alone tells the new file from the one shown before.
    const QByteArray onePage = *SmartPDFDocument::fromFile(kInvoice)->page(0)->dataRepresentation();
    const std::optional<QString> other =
        library->assetStoreLocally(onePage, u"other.pdf"_qs, u"application/pdf"_qs, record->zqAsset());
    ASSERT_TRUE(other);
    record->setZqAsset(*other);
    // Setting the asset has not made the view reload by itself, and a notice carrying another
    // document's uid must not do so either. The old model's address is only compared here.
    NotificationCenter::defaultCenter().postValue(NOTIFICATION_didImportItem,
                                                  QVariantMap{{u"docUID"_qs, u"another"_qs}});
    EXPECT_EQ(view.pdfModel(), before) << "another document's import";
    NotificationCenter::defaultCenter().postValue(NOTIFICATION_didImportItem, QVariantMap{{u"docUID"_qs, uid}});
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !view.isLoading(); }));
    ASSERT_TRUE(view.pdfModel());
    EXPECT_EQ(view.pdfModel()->pdfDoc->pageCount(), 1);
    // The undo steps belonged to the replaced PDF, so the new one starts without any.
    EXPECT_FALSE(view.pdfModel()->undoManager->canUndo());

    // The view is a local object that outlives the call to close, so it lets go of the record
    // first.
    view.setRecord(nullptr);
    library->close();
}

} // namespace

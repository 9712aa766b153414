/*
 * Tests the detail view as a user meets it: loading a PDF, clicking and hovering found values,
 * selecting text, the context menu, page edits with undo, dropped files, zoom and keys. Most tests
 * share a fixture that holds one view and one saved record, and send Qt events straight to the
 * view or its PDF view. A PDF loads in the background and its found values follow later, so tests
 * first wait for the document and, where they need values or page images, for the first page.
 * Layout settings and the notification center are shared by the whole program, so tests that
 * change them or register there tidy up at their end.
 */
#include "detail/DocumentDetailView.h"
#include "detail/PaymentPane.h"
#include "detail/PaymentWays.h"
#include "detail/PdfPageActions.h"
#include "detail/PdfView.h"
#include "detail/QYInfoViewController.h"
#include "detail/ScriptFoundSource.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Notifications.h"
#include "foundation/UserDefaults.h"
#include "import/analyze/QYFoundNumber.h"
#include "model/AttributeKeys.h"
#include "model/ModelFixture.h"
#include "pdf/SmartPDFDocumentManagerGeneric.h"
#include "support/MainLoop.h"

#include "kit/DarkPalette.h"
#include "kit/EditTarget.h"
#include "kit/QYSplitViewCollapsable.h"
#include "kit/QYView.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QToolButton>
#include <QWheelEvent>

using namespace modeltest;

namespace {

const QString kInvoice = QStringLiteral(PAPYRANT_TEST_DATA "/invoices/pdf-text/corpus/ZUGFeRDv2/correct/symtrax/"
                                                           "Beispiele/EN16931/zugferd_2p1_EN16931_1_Teilrechnung.pdf");

// Gives each test a fresh view and an empty, already saved record. The record is not shown until a
// test asks for it.
class DetailView : public ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        // These two rates are the ones the context menu test expects to find as tax entries.
        view = std::make_unique<DocumentDetailView>(ScriptFoundSource::make(QStringLiteral(PAPYRANT_SCRIPTS_DIR)), [] {
            return QList<Decimal>{dec("7"), dec("19")};
        });
        view->resize(640, 900);
        view->show();
        record = newDocument();
        // With nothing left unsaved here, a later look at hasChanges tells whether the view saved
        // its own edit.
        ASSERT_TRUE(moc->zqSaveAndHandleError());
    }
    void TearDown() override
    {
        // The view may still show a record of the model, so it has to go before the model is torn
        // down.
        view.reset();
        ModelTest::TearDown();
    }

    // Shows the record with the invoice, once its PDF is read.
    void showRecord(DocumentSchema* shown)
    {
        view->setRecord(shown, kInvoice);
        // On failure this leaves only the helper, not the test that called it.
        ASSERT_TRUE(testsupport::pumpUntil([&] { return !view->isLoading(); }));
    }

    // Waits until the first page and its found values are there.
    bool firstPageReady()
    {
        // Each round repaints and looks again, and the wait gives up with false. Tests assert on
        // the result before they read the overlays.
        return testsupport::pumpUntil([&] {
            view->pdfView().repaint();
            const QRectF page = view->pdfView().pageRect(0);
            return view->pageCache().overlays(0).has_value()
                   && !view->pageCache()
                           .image(0, view->pdfView().scale() * view->pdfView().devicePixelRatioF())
                           .isNull()
                   && page.isValid();
        });
    }

    // The centre of the first found amount of the first page.
    std::optional<QPointF> firstAmount()
    {
        // Reads the optional without a check, so firstPageReady must have returned true before.
        const QList<FoundOverlay> overlays = *view->pageCache().overlays(0);
        for (const FoundOverlay& o : overlays)
            if (o.kind == FoundOverlay::Kind::Amount)
                return view->pdfView().overlayRect(0, o).center();
        return std::nullopt;
    }

    // Separators are listed as a dash, so a position in this list is also the position in the
    // menu's actions.
    static QStringList titles(const QMenu& menu)
    {
        QStringList list;
        for (const QAction* action : menu.actions())
            list.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        return list;
    }

    // A press without a release is enough to use a found value. The event goes directly to the PDF
    // view, in that view's own coordinates.
    void click(const QPointF& point)
    {
        QMouseEvent press(QEvent::MouseButtonPress, point, view->pdfView().mapToGlobal(point), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&view->pdfView(), &press);
    }

    std::unique_ptr<DocumentDetailView> view;
    DocumentSchema* record = nullptr;
};

// A PDF is read off the main thread: the view shows a placeholder at once and the document when
// it is read, however long that takes.
TEST_F(DetailView, PlaceholderStandsInWhileThePdfIsRead)
{
    view->setRecord(record, kInvoice);
    // Checked before the event loop has run again, so the view must enter the loading state within
    // the call itself.
    EXPECT_TRUE(view->isLoading());
    EXPECT_FALSE(view->pdfModel());
    EXPECT_FALSE(view->pdfView().placeholder().isEmpty());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !view->isLoading(); }));
    ASSERT_TRUE(view->pdfModel());
    EXPECT_GE(view->pdfModel()->pdfDoc->pageCount(), 1);
    EXPECT_TRUE(view->pdfView().placeholder().isEmpty());

    // A record chosen while another's PDF is read is the one shown.
    DocumentSchema* other = newDocument();
    view->setRecord(other, kInvoice);
    // This record has no PDF, so nothing is left to load. The pause below gives the abandoned file
    // time to arrive, and its result must not be shown.
    view->setRecord(record, QString());
    EXPECT_FALSE(view->isLoading());
    testsupport::pumpFor(200);
    EXPECT_FALSE(view->pdfModel());
}

TEST_F(DetailView, ClickingAFoundAmountSetsTheGross)
{
    showRecord(record);
    ASSERT_TRUE(firstPageReady());
    const QList<FoundOverlay> overlays = *view->pageCache().overlays(0);
    const auto amount = std::find_if(overlays.begin(), overlays.end(),
                                     [](const FoundOverlay& o) { return o.kind == FoundOverlay::Kind::Amount; });
    ASSERT_NE(amount, overlays.end()) << "the script found no amount on the first page";

    const QPointF centre = view->pdfView().overlayRect(0, *amount).center();
    // The lookup by point has to lead back to the very element the overlay was made from.
    EXPECT_EQ(view->pdfView().elementAt(centre), amount->element);
    click(centre);
    // Valid because the search above accepted only overlays of the Amount kind.
    const Decimal expected = static_cast<const QYFoundNumber&>(*amount->element).decimalNumber();
    EXPECT_EQ(record->zqGross(), expected);
    EXPECT_FALSE(moc->hasChanges()); // saved at once

    // A click beside every value changes nothing.
    click(QPointF(1, 1));
    EXPECT_EQ(record->zqGross(), expected);

    const QImage light = view->grab().toImage();
    EXPECT_TRUE(light.save(QDir::current().filePath(u"detail-light.png"_qs)));
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(40, 40, 44));
    dark.setColor(QPalette::Base, QColor(30, 30, 32));
    dark.setColor(QPalette::WindowText, Qt::white);
    view->setPalette(dark);
    EXPECT_TRUE(view->grab().toImage().save(QDir::current().filePath(u"detail-dark.png"_qs)));
}

// The values side collapses and comes back; the footer with the confirm button is hidden exactly
// while it is collapsed, and the page sits in its own flipped side.
TEST_F(DetailView, TheValuesSideCollapsesAndTheFooterWithIt)
{
    showRecord(record);
    ASSERT_TRUE(firstPageReady());
    EXPECT_TRUE(view->pdfSide()->isFlipped());
    EXPECT_TRUE(view->pdfSide()->isAncestorOf(&view->pdfView()));
    EXPECT_FALSE(view->isFooterHidden());
    // Attached after the view is set up, so it counts only the changes the test causes: one for
    // collapsing, one for opening again.
    QSignalSpy footer(view.get(), &DocumentDetailView::footerHiddenChanged);
    view->splitView()->doToggleCollapse();
    EXPECT_TRUE(view->splitView()->isCollapsed());
    EXPECT_TRUE(view->isFooterHidden());
    ASSERT_EQ(footer.size(), 1);
    EXPECT_TRUE(footer[0][0].toBool());
    view->splitView()->doToggleCollapse();
    EXPECT_FALSE(view->isFooterHidden());
    // Opening must give the values a usable width again, not the zero width of a collapsed side.
    EXPECT_GE(view->splitView()->paneSizes().second, 300);
    ASSERT_EQ(footer.size(), 2);
    // A busy record hides the footer too, even though the values side is open at this point.
    record->setValue(attr::busy, true); // still being imported
    EXPECT_TRUE(view->isFooterHidden());
    record->setValue(attr::busy, false);
}

// However narrow the window makes the detail, the page stays wide enough to read beside the
// values; the values keep their width and the page gets the rest.
TEST_F(DetailView, ThePageKeepsARoomToReadBesideTheValues)
{
    showRecord(record);
    // A width of 1 asks for less than the panes can take. The view then stays wider than asked,
    // which is why the sum below is compared with its actual width.
    for (const int width : {1, 520, 640, 1200}) {
        SCOPED_TRACE(width);
        view->resize(width, 900);
        QApplication::processEvents();
        const SplitSizes panes = view->splitView()->paneSizes();
        EXPECT_GE(view->pdfSide()->width(), 200);
        EXPECT_GE(panes.first, 200);
        EXPECT_DOUBLE_EQ(panes.second, 300);
        // The two panes and the divider fill the view exactly. At a width of 1200 the values take
        // 300 and the page gets 900 less the divider.
        EXPECT_DOUBLE_EQ(panes.first + panes.second + QYSplitView::kDividerThickness, view->width());
    }
}

TEST_F(DetailView, PageEditsAreWrittenBackAndUndone)
{
    showRecord(record);
    QList<QByteArray> stored;
    // Collects the bytes of each written PDF, in the order in which they are reported.
    QObject::connect(view.get(), &DocumentDetailView::pdfEdited, [&](const QByteArray& pdf) { stored.append(pdf); });
    PdfPageActions* actions = view->pageActions();
    ASSERT_TRUE(actions);
    const int rotation = view->pdfModel()->page(0)->rotation();
    actions->rotate(0, false);
    // Pages count from zero, so this takes the third and last page of the invoice.
    ASSERT_TRUE(actions->removePage(2));
    EXPECT_EQ(view->pdfModel()->pdfDoc->pageCount(), 2);
    // The last edit is undone first: the page returns, then the rotation.
    ASSERT_TRUE(actions->undo());
    ASSERT_TRUE(actions->undo());
    EXPECT_EQ(view->pdfModel()->pdfDoc->pageCount(), 3);
    EXPECT_EQ(view->pdfModel()->page(0)->rotation(), rotation);
    // Two edits and two undos each report a PDF, since an undo has to be written back as well.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return stored.size() == 4; }));
    // The view shows the edited document again, with its found values looked for anew.
    ASSERT_TRUE(firstPageReady());
}

TEST_F(DetailView, TheSameRecordAgainKeepsWhatIsShown)
{
    showRecord(record);
    SmartPDFDocumentManagerGeneric* model = view->pdfModel();
    showRecord(record);
    // The same address means the PDF was not opened again, so its undo steps are kept too.
    EXPECT_EQ(view->pdfModel(), model);
    view->setRecord(nullptr, {});
    EXPECT_FALSE(view->pdfModel());
    // With no record shown there is nothing to assign to, and the call reports that instead of
    // failing.
    EXPECT_EQ(view->assign(QYFoundNumber(100, 2)), ValueAssignment::Outcome::Unchanged);
}

TEST_F(DetailView, TheContextMenuFollowsTheValueUnderThePointer)
{
    showRecord(record);
    ASSERT_TRUE(firstPageReady());
    const std::optional<QPointF> amount = firstAmount();
    ASSERT_TRUE(amount);
    std::unique_ptr<QMenu> menu = view->contextMenu(amount->toPoint());
    // Only the entries for the value itself are compared, up to the first separator; the general
    // entries follow after it.
    EXPECT_EQ(titles(*menu).mid(0, 4),
              QStringList({u"Set Amount"_qs, u"Set Tax as 7%"_qs, u"Set Tax as 19%"_qs, u"-"_qs}));
    menu->actions().at(2)->trigger(); // the tax of 19 %
    EXPECT_EQ(record->zqTaxDetailsList().size(), 1);
    EXPECT_FALSE(moc->hasChanges()); // saved at once

    // Near the corner and beside every value, so the menu starts with the entries for the
    // selection.
    menu = view->contextMenu(QPoint(2, 2));
    const QStringList outside = titles(*menu);
    ASSERT_FALSE(outside.isEmpty());
    EXPECT_EQ(outside.first(), u"Set selection as contact");
    EXPECT_FALSE(menu->actions().first()->isEnabled()); // nothing selected
    EXPECT_TRUE(outside.contains(u"PDF Document"_qs));

    // The page actions act on the page the menu was opened on.
    const QRectF third = view->pdfView().pageRect(2);
    // Opening the menu also makes the page under the point the current one, which the page entries
    // then use.
    menu = view->contextMenu(third.center().toPoint());
    EXPECT_EQ(view->currentPageIndex(), 2);
    QMenu* pages = nullptr;
    // Keeps the last submenu found; the comparison of its titles below makes sure it is the one
    // for pages.
    for (QAction* action : menu->actions())
        if (action->menu())
            pages = action->menu();
    ASSERT_TRUE(pages);
    EXPECT_EQ(titles(*pages),
              QStringList({u"Rotate page to the left"_qs, u"Rotate page to the right"_qs, u"Remove page"_qs, u"-"_qs,
                           u"Append PDF document…"_qs, u"Remove PDF document"_qs}));
    // Entry 2 is "Remove page" in the list just compared.
    pages->actions().at(2)->trigger();
    EXPECT_EQ(view->pdfModel()->pdfDoc->pageCount(), 2);
    // The undo keys in the PDF view undo the page edit, before any window shortcut.
    QKeyEvent undo(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
    // Qt sends this event before it tries shortcuts, and accepting it asks for the key to arrive
    // as an ordinary press. It starts out ignored, so acceptance can only come from the receiver.
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Z, Qt::ControlModifier);
    QCoreApplication::sendEvent(&view->pdfView(), &override);
    EXPECT_TRUE(override.isAccepted());
    QCoreApplication::sendEvent(&view->pdfView(), &undo);
    EXPECT_EQ(view->pdfModel()->pdfDoc->pageCount(), 3);
    // With no page edit left to undo the keys go on to the window's Edit menu (the record's steps).
    QKeyEvent again(QEvent::ShortcutOverride, Qt::Key_Z, Qt::ControlModifier);
    QCoreApplication::sendEvent(&view->pdfView(), &again);
    EXPECT_FALSE(again.isAccepted());
    QKeyEvent plain(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier); // the application keeps the last modifiers
    QCoreApplication::sendEvent(&view->pdfView(), &plain);
    // The removal undone by the keys is still there to redo. The undo after it brings the document
    // back to three pages for the steps below.
    EXPECT_TRUE(view->redoPageEdit());
    EXPECT_TRUE(view->undoPageEdit());

    // Appending asks for the file; a cancelled choice changes nothing.
    int asked = 0;
    // An empty path stands for a cancelled choice. The counter proves that the question was asked
    // at all.
    view->setFileChooser([&](QWidget*) {
        ++asked;
        return QString();
    });
    // The submenu comes from the menu opened on the third page, so that menu must not be replaced
    // before this.
    pages->actions().at(4)->trigger();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(view->pdfModel()->pdfDoc->pageCount(), 3);
    view->setFileChooser([&](QWidget*) { return kInvoice; });
    pages->actions().at(4)->trigger();
    // The invoice is appended to itself: three pages and three more make six.
    EXPECT_EQ(view->pdfModel()->pdfDoc->pageCount(), 6);
}

TEST_F(DetailView, ASelectionDraggedOverThePageGoesIntoTheDocument)
{
    showRecord(record);
    ASSERT_TRUE(firstPageReady());
    PdfView& pdf = view->pdfView();
    const QRectF page = pdf.pageRect(0);
    // A drag over the upper fifth of the first page, starting beside every value.
    const QPointF from = page.topLeft() + QPointF(2, 2);
    const QPointF to(page.right() - 2, page.top() + page.height() / 5);
    // A press on a found value would use that value instead of starting a selection, so the
    // starting point is checked first.
    ASSERT_FALSE(pdf.elementAt(from));
    // The last argument is the state of the buttons after the event, which is why a release is
    // sent with no button held.
    const auto send = [&](QEvent::Type type, const QPointF& at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, pdf.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&pdf, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    const QString selected = pdf.selectedText();
    EXPECT_TRUE(selected.contains(u"Handelsrechnung"_qs)) << selected.toStdString();
    // Shows that the selection ends with the dragged area and does not take in the whole page.
    EXPECT_FALSE(selected.contains(u"Kunstrasen"_qs)) << "a word further down";

    std::unique_ptr<QMenu> menu = view->contextMenu(QPoint(2, 2));
    ASSERT_TRUE(menu->actions().first()->isEnabled());
    // The entry for a payment is left out while the record has no gross. The menu is built anew
    // further down, after the gross is set, and then offers it.
    EXPECT_FALSE(titles(*menu).contains(u"Payment with purpose"_qs)); // no gross yet
    menu->actions().at(3)->trigger();                                 // "Add selection to note"
    EXPECT_EQ(record->value(u"notes"_qs).toString(), PdfContextMenu::normalizedSelection(selected));

    record->setZqGross(dec("10.00"));
    QString paid;
    // The selected text travels as the value of the notification. The observer writes to a local
    // variable, so it is removed before the test ends.
    const int token = NotificationCenter::defaultCenter().addObserver(
        NOTIFICATION_shouldPerformPayment, nullptr, [&](const Notification& n) { paid = n.value.toString(); });
    menu = view->contextMenu(QPoint(2, 2));
    for (QAction* action : menu->actions())
        if (action->text() == u"Payment with purpose")
            action->trigger();
    NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(paid, PdfContextMenu::normalizedSelection(selected));

    // A click beside the values clears the selection.
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, from, Qt::NoButton);
    EXPECT_TRUE(pdf.selectedText().isEmpty());
}

TEST_F(DetailView, RemovingThePdfKeepsTheValues)
{
    record->setZqGross(dec("119.00"));
    record->setValue(u"title"_qs, u"Invoice"_qs);
    // The record names both a PDF and the original it came from, because removing the document has
    // to clear both references.
    record->setZqAsset(u"asset:///client/1/invoice.pdf?t=application%2Fpdf&s=10&d=abc"_qs);
    record->setZqAssetOriginal(u"asset:///client/2/scan.png?t=image%2Fpng&s=10&d=def"_qs);
    showRecord(record);
    ASSERT_TRUE(view->pdfModel());
    view->removePdfDocument();
    EXPECT_TRUE(record->zqAsset().isEmpty());
    EXPECT_TRUE(record->zqAssetOriginal().isEmpty());
    EXPECT_EQ(record->zqGross(), dec("119.00"));
    EXPECT_EQ(record->value(u"title"_qs).toString(), u"Invoice");
    EXPECT_FALSE(view->pdfModel());
    // The page cache holds the document as well, so it has to let go along with the view.
    EXPECT_FALSE(view->pageCache().document());
}

TEST_F(DetailView, DroppedFilesGoIntoTheShownDocument)
{
    showRecord(record);
    QList<std::pair<QList<QUrl>, QString>> imported;
    // Returns an object the caller has to own; both uses below put it into a unique pointer, as
    // the events do not delete it.
    const auto dragOf = [&](const QList<QUrl>& urls) {
        auto* data = new QMimeData;
        data->setUrls(urls);
        return data;
    };
    // True only if the view accepts the drag and picks the link action, although a copy is offered
    // as well.
    const auto enter = [&](const QList<QUrl>& urls) {
        std::unique_ptr<QMimeData> data(dragOf(urls));
        QDragEnterEvent event(QPoint(10, 10), Qt::CopyAction | Qt::LinkAction, data.get(), Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(view.get(), &event);
        return event.isAccepted() && event.dropAction() == Qt::LinkAction;
    };
    const QList<QUrl> pdf{QUrl::fromLocalFile(kInvoice)};
    EXPECT_FALSE(enter(pdf)) << "nobody to import it";
    view->setDropImport([&](const QList<QUrl>& files, const QString& uid) {
        imported.append({files, uid});
        return true;
    });
    EXPECT_TRUE(enter(pdf));
    // Refused in turn: a local file that is not a PDF, a PDF that is not local, and two files at
    // once.
    EXPECT_FALSE(enter({QUrl::fromLocalFile(QStringLiteral(PAPYRANT_TEST_DATA "/invoices/README.md"))}));
    EXPECT_FALSE(enter({QUrl(u"https://example.com/invoice.pdf"_qs)}));
    EXPECT_FALSE(enter({pdf.first(), pdf.first()})) << "one document holds one PDF";

    std::unique_ptr<QMimeData> data(dragOf(pdf));
    QDropEvent drop(QPointF(10, 10), Qt::LinkAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.get(), &drop);
    ASSERT_EQ(imported.size(), 1);
    // The import receives the files unchanged, together with the uid of the record shown at the
    // time of the drop.
    EXPECT_EQ(imported.first().first, pdf);
    EXPECT_EQ(imported.first().second, record->uid());
}

TEST_F(DetailView, FocusAndHoverTravelThroughNotifications)
{
    showRecord(record);
    ASSERT_TRUE(firstPageReady());
    NotificationCenter& center = NotificationCenter::defaultCenter();
    QList<QVariantMap> highlights;
    const int token = center.addObserver(NOTIFICATION_shouldUpdateValueHighlights, nullptr,
                                         [&](const Notification& n) { highlights.append(n.userInfo); });

    const std::optional<QPointF> amount = firstAmount();
    ASSERT_TRUE(amount);
    // A move with no button held, which is hovering and not dragging.
    QMouseEvent move(QEvent::MouseMove, *amount, view->pdfView().mapToGlobal(*amount), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&view->pdfView(), &move);
    ASSERT_EQ(highlights.size(), 1);
    EXPECT_EQ(highlights.last().value(u"name"_qs), u"gross"_qs);
    // Without a focused field the hovered amount is announced for the gross and carries no action.
    EXPECT_FALSE(highlights.last().contains(u"action"_qs));

    // A focused tax field turns the hovered amount into a tax, as Alt does.
    center.post(NOTIFICATION_didActivateTextField, nullptr, {{u"keyPath"_qs, u"representedObject.tax"_qs}});
    // The part before the dot is dropped, leaving only the name of the attribute.
    EXPECT_EQ(view->activeKeyPath(), u"tax");
    center.post(NOTIFICATION_shouldUpdateConfirmButton);
    // The pointer has not moved since. The focus and the request together bring exactly one more
    // highlight, now for the tax and with an action.
    ASSERT_EQ(highlights.size(), 2);
    EXPECT_EQ(highlights.last().value(u"name"_qs), u"tax"_qs);
    EXPECT_EQ(highlights.last().value(u"action"_qs), u"set"_qs);
    center.post(NOTIFICATION_didDeactivateTextField);
    // A dash stands for no active field.
    EXPECT_EQ(view->activeKeyPath(), u"-");

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&view->pdfView(), &leave);
    // Losing the focus and leaving with the pointer add one highlight between them; its empty name
    // means that nothing is hovered.
    ASSERT_EQ(highlights.size(), 3);
    EXPECT_EQ(highlights.last().value(u"name"_qs), QString());

    // Nothing is followed once no document is shown.
    view->setRecord(nullptr, {});
    center.post(NOTIFICATION_didActivateTextField, nullptr, {{u"keyPath"_qs, u"tax"_qs}});
    EXPECT_EQ(view->activeKeyPath(), u"-");
    // The observer appends to a local list, so it must not stay registered beyond the test.
    center.removeObserver(token);
}

// Answers nothing: the screenshots need only the code the pane shows.
struct SilentDialogs : PaymentDialogs
{
    // An empty name stands for a cancelled save, so no file is written.
    QString saveFileName(QWidget*, const QString&) override { return {}; }
    void alert(QWidget*, const QString&, const QString&, const QString&) override {}
    bool ask(QWidget*, const QString&, const QString&, const QString&, const QString&) override { return false; }
    bool openUrl(const QUrl&) override { return false; }
};

// Pictures for people to look at: the detail with its context menu over a found amount, beside
// the payment pane showing its payment code, in a light and a dark palette.
TEST_F(DetailView, ScreenshotsOfTheMenuAndThePaymentPane)
{
    // Style and palette belong to the whole application, so the previous ones are remembered here
    // and put back at the end.
    const QString style = QApplication::style()->name();
    const QPalette palette = QApplication::palette();
    // A fixed style keeps the pictures from following the look of the platform.
    QApplication::setStyle(QStyleFactory::create(u"Fusion"_qs));
    // Amount, currency, payee, account and reference are filled in before the pane receives the
    // record, so that it can make a payment code.
    record->setZqGross(dec("1190.00"));
    record->setZqCurrencyCode(u"EUR"_qs);
    record->zqAssignContactWithTitle(u"Lieferant GmbH"_qs);
    record->setValue(u"iban"_qs, u"DE89370400440532013000"_qs);
    record->setValue(u"name"_qs, u"R-2024-17"_qs);

    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    // The window now counts as the view's parent and would delete it, though the fixture owns it.
    // The last line of this test therefore takes the view out again before the window goes.
    view->setParent(&window);
    layout->addWidget(view.get(), 3);
    auto* column = new QWidget(&window);
    auto* columnLayout = new QVBoxLayout(column);
    auto* pane = new PaymentPane(QStringLiteral(PAPYRANT_SCRIPTS_DIR), std::make_shared<SilentDialogs>(), column);
    columnLayout->addWidget(pane);
    columnLayout->addStretch();
    layout->addWidget(column, 2);
    window.resize(1180, 900);
    window.show();
    // Chosen before the pane gets its record, so that the payment below gives a code to show.
    UserDefaults::standard().setValue(PaymentPane::kChosenWayKey, PaymentWays::kSepaQr);
    pane->setRecord(record);
    showRecord(record);
    ASSERT_TRUE(firstPageReady());
    const std::optional<QPointF> amount = firstAmount();
    ASSERT_TRUE(amount);
    const QRectF page = view->pdfView().pageRect(0);
    // Marks a narrow strip so that the picture also shows a selection: 17 % down the page, 60 % of
    // its width and 12 high.
    view->pdfView().selectRect(0, QRectF(page.left(), page.top() + page.height() * 0.17, page.width() * 0.6, 12));

    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? darkPalette() : palette);
        // Lets the change of palette reach the widgets before anything is drawn.
        testsupport::pumpFor(20);
        // Asked for anew in each round, so the code and its popup are there for both palettes.
        pane->pay();
        ASSERT_FALSE(pane->codeImage().isNull());
        std::unique_ptr<QMenu> menu = view->contextMenu(amount->toPoint());
        // The menu is never opened, only drawn into the picture, so it needs its style and size
        // set by hand.
        menu->ensurePolished();
        menu->adjustSize();
        // The pointer on the amount: it is tinted, the other values drawn faintly.
        QMouseEvent move(QEvent::MouseMove, *amount, view->pdfView().mapToGlobal(*amount), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(&view->pdfView(), &move);
        QImage shot = window.grab().toImage();
        QPainter painter(&shot);
        const QPixmap menuImage = menu->grab();
        QPoint at = view->pdfView().mapTo(&window, amount->toPoint());
        // Moves the menu up if it would run off the bottom. With a picture 900 high and a menu of
        // 300, its top lies at 596 at most, which leaves 4 below it.
        at.setY(std::min(at.y(), shot.height() - menuImage.height() - 4));
        painter.drawPixmap(at, menuImage);
        // The code's popup, below the pane's row so that the row stays in the picture.
        const QPoint below = pane->mapTo(&window, QPoint(8, pane->height()));
        painter.drawPixmap(below, pane->codePopup()->grab());
        painter.end();
        // Closed again so that the next round starts without it.
        pane->codePopup()->hide();
        EXPECT_TRUE(
            shot.save(QDir::current().filePath(dark ? u"detail-menu-dark.png"_qs : u"detail-menu-light.png"_qs)));
    }
    QApplication::setPalette(palette);
    QApplication::setStyle(style);
    // The pane lets go of the record here, while the record still exists.
    pane->setRecord(nullptr);
    view->setParent(nullptr);
}

} // namespace

TEST_F(DetailView, TheLayoutComesFromTheSettingsAndChangesAreKept)
{
    UserDefaults& defaults = UserDefaults::standard();
    // Builds a new view at each call, because the settings are read while a view is constructed.
    const auto made = [] {
        return std::make_unique<DocumentDetailView>(ScriptFoundSource::make(QStringLiteral(PAPYRANT_SCRIPTS_DIR)),
                                                    [] { return QList<Decimal>(); });
    };
    defaults.setValue(PdfView::kDisplayModeKey, PdfView::TwoUp);
    defaults.setValue(PdfView::kAutoScalesKey, false);
    std::unique_ptr<DocumentDetailView> other = made();
    EXPECT_EQ(other->pdfView().displayMode(), PdfView::TwoUp);
    EXPECT_FALSE(other->pdfView().autoScales());

    // A stored value the view cannot show gives the continuous page, and reading writes nothing back.
    defaults.setValue(PdfView::kDisplayModeKey, 7);
    other = made();
    EXPECT_EQ(other->pdfView().displayMode(), PdfView::SinglePageContinuous);
    // The unusable number is still stored, so falling back to another mode is not itself saved as
    // a choice.
    EXPECT_EQ(defaults.integerForKey(PdfView::kDisplayModeKey), 7);

    // The setters store each change at once, with no separate save.
    other->pdfView().setDisplayMode(PdfView::SinglePage);
    other->pdfView().setAutoScales(true);
    EXPECT_EQ(defaults.integerForKey(PdfView::kDisplayModeKey), PdfView::SinglePage);
    EXPECT_TRUE(defaults.boolForKey(PdfView::kAutoScalesKey));
    // The settings outlive this test. Left in place, they would give the views of later tests
    // another layout.
    defaults.removeObject(PdfView::kDisplayModeKey);
    defaults.removeObject(PdfView::kAutoScalesKey);
}

TEST_F(DetailView, OnlyTheContinuousModesShowEveryPage)
{
    showRecord(record);
    ASSERT_TRUE(firstPageReady());
    PdfView& pdf = view->pdfView();
    // Visible here means that the page is part of the layout, wherever the view is scrolled.
    EXPECT_TRUE(pdf.isPageVisible(2));

    pdf.setDisplayMode(PdfView::SinglePage);
    EXPECT_TRUE(pdf.isPageVisible(0));
    EXPECT_FALSE(pdf.isPageVisible(1));
    // A page outside the layout has a null rectangle, which callers can test for.
    EXPECT_TRUE(pdf.pageRect(1).isNull());
    QKeyEvent next(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QCoreApplication::sendEvent(&pdf, &next);
    // With one page at a time, the key turns the page instead of scrolling.
    EXPECT_EQ(pdf.currentPage(), 1);
    EXPECT_TRUE(pdf.isPageVisible(1));
    EXPECT_FALSE(pdf.isPageVisible(0));

    // Two pages side by side: the same top, the second right of the first.
    pdf.setDisplayMode(PdfView::TwoUpContinuous);
    EXPECT_DOUBLE_EQ(pdf.pageRect(0).top(), pdf.pageRect(1).top());
    EXPECT_GT(pdf.pageRect(1).left(), pdf.pageRect(0).right());
    // The third page starts a new row below the first pair.
    EXPECT_GT(pdf.pageRect(2).top(), pdf.pageRect(0).bottom());
    EXPECT_LE(pdf.pageRect(1).right(), pdf.width());
    pdf.setDisplayMode(PdfView::SinglePageContinuous);
    UserDefaults::standard().removeObject(PdfView::kDisplayModeKey);
}

TEST_F(DetailView, TheSearchTextIsMarkedOnThePages)
{
    QString searched = QStringLiteral("Handelsrechnung");
    // The source is asked while the record is shown, so it has to be in place before that.
    view->pdfView().setSearchTextSource([&] { return searched; });
    showRecord(record);
    ASSERT_TRUE(firstPageReady());
    ASSERT_FALSE(view->pdfView().searchHits().isEmpty());
    // Each hit needs an area to draw, or the mark would not be seen.
    for (const PdfView::SearchHit& hit : view->pdfView().searchHits())
        EXPECT_FALSE(hit.box.isEmpty());

    // Ignoring case; a text found nowhere and an empty text mark nothing.
    view->pdfView().highlightSearch(QStringLiteral("HANDELSRECHNUNG"));
    EXPECT_FALSE(view->pdfView().searchHits().isEmpty());
    view->pdfView().highlightSearch(QStringLiteral("qqxxzzyy"));
    EXPECT_TRUE(view->pdfView().searchHits().isEmpty());
    view->pdfView().highlightSearch(QString());
    EXPECT_TRUE(view->pdfView().searchHits().isEmpty());
}

// The pages zoom with Ctrl and the wheel, Ctrl+plus and Ctrl+minus, and a pinch; Ctrl+0 fits them
// to the width again. The keys page through the document in every mode, and the page takes the
// larger share of the detail beside the values.
TEST_F(DetailView, ThePagesZoomAndTheKeysPageThroughThem)
{
    // Starts from the default, which fits the page to the width, whatever was stored before.
    UserDefaults::standard().removeObject(PdfView::kAutoScalesKey);
    view->resize(1100, 900);
    showRecord(record);
    ASSERT_TRUE(firstPageReady());
    PdfView& pdf = view->pdfView();
    ASSERT_GE(pdf.width(), view->infoController()->view()->width()); // the page is the wider part
    ASSERT_TRUE(pdf.autoScales());
    // The scale that fits the width. The zoom checks below are multiples of it, so they hold for
    // whatever width the layout gives.
    const double fitted = pdf.scale();

    const QPointF at = pdf.pageRect(0).center();
    // An angle of 120 is one notch of an ordinary wheel, which has to give one zoom step.
    QWheelEvent wheel(at, pdf.mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&pdf, &wheel);
    EXPECT_FALSE(pdf.autoScales());
    EXPECT_NEAR(pdf.scale(), fitted * PdfView::kZoomStep, 1e-9);
    EXPECT_GT(pdf.minimumWidth(), view->width() / 2); // wider than its place: it scrolls sideways

    QKeyEvent smaller(QEvent::KeyPress, Qt::Key_Minus, Qt::ControlModifier);
    // Sent twice: one step down takes back the wheel's step, the second goes one step below the
    // fitted scale.
    QCoreApplication::sendEvent(&pdf, &smaller);
    QCoreApplication::sendEvent(&pdf, &smaller);
    EXPECT_NEAR(pdf.scale(), fitted / PdfView::kZoomStep, 1e-9);
    QKeyEvent larger(QEvent::KeyPress, Qt::Key_Plus, Qt::ControlModifier);
    QCoreApplication::sendEvent(&pdf, &larger);
    EXPECT_NEAR(pdf.scale(), fitted, 1e-9);

    QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, at, at,
                              pdf.mapToGlobal(at), 0.5, QPointF(), 0);
    QCoreApplication::sendEvent(&pdf, &pinch);
    // The gesture's value is added to one, so 0.5 enlarges by half.
    EXPECT_NEAR(pdf.scale(), fitted * 1.5, 1e-9);
    pdf.setZoom(100); // beyond what is sensible
    EXPECT_DOUBLE_EQ(pdf.scale(), PdfView::kMaxZoom);

    QKeyEvent fit(QEvent::KeyPress, Qt::Key_0, Qt::ControlModifier);
    QCoreApplication::sendEvent(&pdf, &fit);
    EXPECT_TRUE(pdf.autoScales());
    // The new size has to go through the layout before the widths are compared.
    QApplication::processEvents();
    // A minimum left over from zooming would keep the page from shrinking to its place.
    EXPECT_EQ(pdf.minimumWidth(), 0);
    EXPECT_LE(pdf.pageRect(0).right(), pdf.width()); // the page fits the width again
    EXPECT_GT(pdf.pageRect(0).width(), pdf.width() * 0.9);
    // Fitting again is stored too, just as zooming by hand is.
    EXPECT_TRUE(UserDefaults::standard().boolForKey(PdfView::kAutoScalesKey));

    // Continuous: a screen further down, then the end and the top.
    QApplication::processEvents();
    QScrollBar* bar = view->pdfSide()->findChild<QScrollArea*>()->verticalScrollBar();
    // Without room to scroll, the checks on the keys below would pass without showing anything.
    ASSERT_GT(bar->maximum(), 0);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QCoreApplication::sendEvent(&pdf, &down);
    // The smaller of the two, since the bar stops at its end: with a maximum of 500 and a page
    // step of 800 it stands at 500.
    EXPECT_EQ(bar->value(), std::min(bar->maximum(), bar->pageStep()));
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
    QCoreApplication::sendEvent(&pdf, &end);
    EXPECT_EQ(bar->value(), bar->maximum());
    QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
    QCoreApplication::sendEvent(&pdf, &home);
    EXPECT_EQ(bar->value(), 0);

    // Page by page: the space bar and End turn pages.
    pdf.setDisplayMode(PdfView::SinglePage);
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QCoreApplication::sendEvent(&pdf, &space);
    EXPECT_EQ(pdf.currentPage(), 1);
    QCoreApplication::sendEvent(&pdf, &end);
    // Pages count from zero, so the last of three is 2.
    EXPECT_EQ(pdf.currentPage(), view->pdfModel()->pdfDoc->pageCount() - 1);
    pdf.setDisplayMode(PdfView::SinglePageContinuous);
    UserDefaults::standard().removeObject(PdfView::kDisplayModeKey);
    UserDefaults::standard().removeObject(PdfView::kAutoScalesKey);
}

// The Edit menu takes back page edits while the pages have the focus; elsewhere in the detail it
// leaves them to the record's steps.
TEST_F(DetailView, TheEditMenuUndoesPageEditsWhileThePagesHaveTheFocus)
{
    showRecord(record);
    view->activateWindow();
    // A widget has the keyboard focus only in the active window, so the focus checks below need
    // this wait.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return QApplication::activeWindow() == view.get(); }));
    const int rotation = view->pdfModel()->page(0)->rotation();
    view->rotatePage(false);
    EditTarget* target = EditTarget::around(&view->pdfView());
    // Starting from the PDF view, the search finds the detail view around it. The cast makes both
    // sides the same base class, so that the addresses can be compared.
    ASSERT_EQ(target, static_cast<EditTarget*>(view.get()));
    view->setFocus();
    // There is a rotation to undo, but the focus lies on the detail itself and not on its pages,
    // so the edit is not offered.
    EXPECT_FALSE(target->canUndoEdit());
    view->pdfView().setFocus();
    ASSERT_TRUE(target->canUndoEdit());
    EXPECT_TRUE(target->undoEdit());
    EXPECT_EQ(view->pdfModel()->page(0)->rotation(), rotation);
    EXPECT_TRUE(target->canRedoEdit());
    EXPECT_TRUE(target->redoEdit());
    EXPECT_NE(view->pdfModel()->page(0)->rotation(), rotation);

    // Selects the whole first page, whose text the Edit menu's target has to hand out.
    view->pdfView().selectRect(0, view->pdfView().pageRect(0));
    EXPECT_FALSE(target->selectedEditText().isEmpty());
}

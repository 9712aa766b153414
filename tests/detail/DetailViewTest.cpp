#include "detail/DocumentDetailView.h"
#include "detail/PdfPageActions.h"
#include "detail/PdfView.h"
#include "detail/ScriptFoundSource.h"
#include "import/analyze/QYFoundNumber.h"
#include "model/ModelFixture.h"
#include "pdf/SmartPDFDocumentManagerGeneric.h"
#include "support/MainLoop.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>

using namespace modeltest;

namespace {

const QString kInvoice = QStringLiteral(PAPYRANT_TEST_DATA "/invoices/pdf-text/corpus/ZUGFeRDv2/correct/symtrax/"
                                                           "Beispiele/EN16931/zugferd_2p1_EN16931_1_Teilrechnung.pdf");

class DetailView : public ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        view = std::make_unique<DocumentDetailView>(ScriptFoundSource::make(QStringLiteral(PAPYRANT_SCRIPTS_DIR)), [] {
            return QList<Decimal>{dec("7"), dec("19")};
        });
        view->resize(640, 900);
        view->show();
        record = newDocument();
        ASSERT_TRUE(moc->zqSaveAndHandleError());
    }
    void TearDown() override
    {
        view.reset();
        ModelTest::TearDown();
    }

    // Waits until the first page and its found values are there.
    bool firstPageReady()
    {
        return testsupport::pumpUntil(
            [&] {
                view->pdfView().repaint();
                const QRectF page = view->pdfView().pageRect(0);
                return view->pageCache().overlays(0).has_value()
                       && !view->pageCache()
                               .image(0, view->pdfView().scale() * view->pdfView().devicePixelRatioF())
                               .isNull()
                       && page.isValid();
            },
            30000);
    }

    void click(const QPointF& point)
    {
        QMouseEvent press(QEvent::MouseButtonPress, point, view->pdfView().mapToGlobal(point), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&view->pdfView(), &press);
    }

    std::unique_ptr<DocumentDetailView> view;
    DocumentSchema* record = nullptr;
};

TEST_F(DetailView, ClickingAFoundAmountSetsTheGross)
{
    view->setRecord(record, kInvoice);
    ASSERT_TRUE(firstPageReady());
    const QList<FoundOverlay> overlays = *view->pageCache().overlays(0);
    const auto amount = std::find_if(overlays.begin(), overlays.end(),
                                     [](const FoundOverlay& o) { return o.kind == FoundOverlay::Kind::Amount; });
    ASSERT_NE(amount, overlays.end()) << "the script found no amount on the first page";

    const QPointF centre = view->pdfView().overlayRect(0, *amount).center();
    EXPECT_EQ(view->pdfView().elementAt(centre), amount->element);
    click(centre);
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

TEST_F(DetailView, PageEditsAreWrittenBackAndUndone)
{
    view->setRecord(record, kInvoice);
    QList<QByteArray> stored;
    QObject::connect(view.get(), &DocumentDetailView::pdfEdited, [&](const QByteArray& pdf) { stored.append(pdf); });
    PdfPageActions* actions = view->pageActions();
    ASSERT_TRUE(actions);
    const int rotation = view->pdfModel()->page(0)->rotation();
    actions->rotate(0, false);
    ASSERT_TRUE(actions->removePage(2));
    EXPECT_EQ(view->pdfModel()->pdfDoc->pageCount(), 2);
    ASSERT_TRUE(actions->undo());
    ASSERT_TRUE(actions->undo());
    EXPECT_EQ(view->pdfModel()->pdfDoc->pageCount(), 3);
    EXPECT_EQ(view->pdfModel()->page(0)->rotation(), rotation);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return stored.size() == 4; }));
    // The view shows the edited document again, with its found values looked for anew.
    ASSERT_TRUE(firstPageReady());
}

TEST_F(DetailView, TheSameRecordAgainKeepsWhatIsShown)
{
    view->setRecord(record, kInvoice);
    SmartPDFDocumentManagerGeneric* model = view->pdfModel();
    view->setRecord(record, kInvoice);
    EXPECT_EQ(view->pdfModel(), model);
    view->setRecord(nullptr, {});
    EXPECT_FALSE(view->pdfModel());
    EXPECT_EQ(view->assign(QYFoundNumber(100, 2)), ValueAssignment::Outcome::Unchanged);
}

} // namespace

/*
 * Exercises the base classes for views, view controllers, windows and window controllers together
 * with the code that ends a running edit. Views are driven through colour texts and named keys,
 * then as hosts that swap one controller's view for another's. The library tests depend on order:
 * a controller takes the library that is current when it is constructed, and a window checks its
 * controller's library against the current one. The editing tests need a shown, active window with
 * real keyboard focus, because they watch how an edit is committed when that focus is taken away.
 */
#include "FakeLibrary.h"

#include "kit/QYView.h"
#include "kit/QYViewController.h"
#include "kit/QYWindow.h"
#include "kit/QYWindowController.h"
#include "kit/WindowEditing.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

TEST(QYView, HexColoursNormaliseAndParse)
{
    // Each digit of the short form is doubled, so "#abc" means aa, bb, cc, which is 170, 187, 204.
    // The alpha comes from the second argument of the call, not from the text.
    const QColor abc = QColor::fromRgbF(170 / 255.f, 187 / 255.f, 204 / 255.f, 0.5f);
    struct Case
    {
        const char* text;
        // Two kinds of bad text have different results: a wrong length still gives a colour, a bad
        // digit gives none.
        std::optional<QColor> colour;
    } cases[] = {
        {"#abc", abc},
        {"abc", abc},
        {"  #AABBCC\n", abc},
        {"#abcd", QColor::fromRgbF(0, 0, 0, 0.5f)}, // a wrong length is black
        {"", QColor::fromRgbF(0, 0, 0, 0.5f)},
        {"#aabbgc", std::nullopt}, // not a hexadecimal digit
        {"+1bbcc", std::nullopt},  // a sign is no digit either
    };
    for (const auto& c : cases)
        EXPECT_EQ(QYView::colorFromHexString(QString::fromLatin1(c.text), 0.5), c.colour) << c.text;
    EXPECT_EQ(QYView::normalizeColorHexString(QStringLiteral(" #abc ")), QStringLiteral("aabbcc"));
    // The normaliser itself rejects a wrong length; black comes in only in colorFromHexString().
    EXPECT_EQ(QYView::normalizeColorHexString(QStringLiteral("#abcd")), std::nullopt);
}

TEST(QYView, KeysOfTheInterfaceDefinition)
{
    QYView view;
    // The blank after the comma is tolerated, and the unknown name "foo" is ignored without
    // spoiling the others.
    view.setProperty("border", QStringLiteral("top, left,foo"));
    view.setProperty("prefix", QStringLiteral("pane."));
    view.setProperty("CornerRadius", 6.5);
    view.setProperty("bgcolor", QStringLiteral("#abc"));
    EXPECT_TRUE(view.borderTop());
    EXPECT_TRUE(view.borderLeft());
    EXPECT_FALSE(view.borderRight());
    EXPECT_FALSE(view.borderBottom());
    // No key above names this flag, yet it is on once a prefix has been given.
    EXPECT_TRUE(view.localizeFlag());
    EXPECT_EQ(view.localizationPrefix(), QStringLiteral("pane."));
    EXPECT_EQ(view.cornerRadius(), 6.5);
    ASSERT_TRUE(view.backgroundColor());
    EXPECT_EQ(view.backgroundColor()->red(), 0xaa);

    // A colour text with a bad digit leaves no colour; a value of another type changes nothing.
    QYView bad;
    // True means that the key is known, even though its value could not be parsed. The unknown key
    // at the end of this test gives false.
    EXPECT_TRUE(bad.setValueForUndefinedKey(QStringLiteral("color"), QStringLiteral("#aabbgg")));
    EXPECT_FALSE(bad.backgroundColor());
    view.setValueForUndefinedKey(QStringLiteral("background"), 12);
    EXPECT_EQ(view.backgroundColor()->red(), 0xaa);

    // The alpha value of the view at that moment goes into a colour text.
    QYView faded;
    // The order matters: the alpha has to be in place before the colour text is read.
    faded.setValueForUndefinedKey(QStringLiteral("alpha"), 0.25);
    faded.setValueForUndefinedKey(QStringLiteral("bg"), QStringLiteral("fff"));
    // QColor keeps 16 bits per channel, so 0.25 is stored as 16384 / 65535, about 0.250004.
    EXPECT_NEAR(faded.backgroundColor()->alphaF(), 0.25, 1e-4);
    // The alpha value is the whole view's opacity, its subviews included.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(faded.graphicsEffect());
    ASSERT_TRUE(effect);
    EXPECT_NEAR(effect->opacity(), 0.25, 1e-9);
    // Full opacity removes the effect altogether, so the pointer held in effect must not be used
    // after this.
    faded.setValueForUndefinedKey(QStringLiteral("alpha"), 1);
    EXPECT_EQ(faded.graphicsEffect(), nullptr);
    EXPECT_FALSE(faded.setValueForUndefinedKey(QStringLiteral("nosuchkey"), 1));
}

namespace {

// Keeps every represented object it is handed, in order, and still passes it on to the base class,
// so hosting behaves as usual while the test can see the calls.
class RecordingController : public QYViewController
{
public:
    using QYViewController::QYViewController;
    QList<QVariant> represented;
    void setRepresentedObject(const QVariant& object) override
    {
        represented.append(object);
        QYViewController::setRepresentedObject(object);
    }
};

} // namespace

TEST(QYView, HostsOneControllerAtATime)
{
    FakeLibraryLink link;
    QYView host;
    host.resize(300, 200);
    auto* stray = new QLabel(QStringLiteral("not a controller's"), &host);
    // A QPointer turns null only when its object is destroyed, so this tells deletion from mere
    // removal out of the host.
    QPointer<QLabel> strayGuard(stray);

    RecordingController first;
    host.setViewController(&first);
    EXPECT_TRUE(strayGuard.isNull()); // every subview went, not only controllers' views
    EXPECT_EQ(first.view()->parentWidget(), &host);
    EXPECT_EQ(first.view()->geometry(), QRect(0, 0, 300, 200));

    host.setViewController(&first); // the same again: nothing happens
    EXPECT_TRUE(first.represented.isEmpty());

    RecordingController second;
    host.setViewController(&second);
    // Exactly one call since the start: being hosted sent nothing, being replaced sent one invalid
    // QVariant.
    ASSERT_EQ(first.represented.size(), 1);
    EXPECT_FALSE(first.represented[0].isValid()); // the old one is detached
    EXPECT_EQ(first.view()->parentWidget(), nullptr);
    EXPECT_TRUE(first.isViewLoaded()); // and keeps its view
    EXPECT_EQ(second.view()->parentWidget(), &host);

    host.resize(400, 250); // the hosted view resizes with the host
    // Qt may hold back the resize event of a hidden widget until it is shown, so the size is
    // checked only after this.
    host.show();
    EXPECT_EQ(second.view()->size(), QSize(400, 250));
}

TEST(QYViewController, KeepsTheLibraryOfItsCreation)
{
    FakeLibraryLink link;
    RecordingController early; // no library open yet
    auto library = std::make_shared<QYTabrinoLibrary>(QStringLiteral("a"));
    // Comes after early was constructed, which therefore stays without a library, and before pane,
    // which picks this one up.
    QYTabrinoLibrary::setCurrent(library);
    EXPECT_EQ(early.library(), nullptr);
    EXPECT_EQ(early.local(), nullptr);
    EXPECT_EQ(early.shared(), nullptr);

    RecordingController pane;
    EXPECT_EQ(pane.library(), library);
    EXPECT_EQ(pane.shared(), library->settingsShare());
    EXPECT_EQ(pane.local(), library->settingsLocal());

    testsupport::LogCapture log;
    // The setter leaves the library as it is and only logs a warning.
    pane.setLibrary(nullptr);
    EXPECT_EQ(pane.library(), library);
    EXPECT_TRUE(log.contains(QStringLiteral("QYViewController.library is readonly"), MuraLog::Warning));

    // This was the last owning pointer, so neither setCurrent() nor the controller may hold a
    // strong reference; otherwise the library would still be found below.
    library.reset(); // the library closed: the weak reference lets go
    EXPECT_EQ(pane.library(), nullptr);
    EXPECT_EQ(pane.shared(), nullptr);
}

TEST(QYWindow, LibraryIsTheControllersWhenItIsTheOpenOne)
{
    FakeLibraryLink link;
    auto open = std::make_shared<QYTabrinoLibrary>(QStringLiteral("open"));
    auto other = std::make_shared<QYTabrinoLibrary>(QStringLiteral("other"));
    QYTabrinoLibrary::setCurrent(open);

    QYWindowController controller;
    auto* window = new QYWindow;
    controller.setWindow(window);
    QSignalSpy changes(window, &QYWindow::libraryChanged);
    controller.setLibrary(open);
    // Setting the library on the controller makes its window emit the signal.
    EXPECT_EQ(changes.count(), 1);

    testsupport::LogCapture log;
    EXPECT_EQ(window->library(), open);
    // While the controller's library is also the current one, the lookup is silent.
    EXPECT_EQ(log.count(), 0);

    // This one is not current, so the window answers with the open library and names both in the
    // warning.
    controller.setLibrary(other);
    EXPECT_EQ(window->library(), open);
    EXPECT_TRUE(log.contains(QStringLiteral("Library #lib other not found in QYWindowController. Instead #lib open"),
                             MuraLog::Warning));

    QYWindow orphan; // no controller: the open library, with the warning
    // Drops the warning from above so that the count below covers the orphan alone.
    log.clear();
    EXPECT_EQ(orphan.library(), open);
    EXPECT_EQ(log.count(QStringLiteral("not found"), MuraLog::Warning), 1);
}

namespace {

// A window with two line edits, shown and active, the first one being edited.
struct EditingWindow
{
    QYWindow window;
    QLineEdit* first = new QLineEdit;
    QLineEdit* second = new QLineEdit;
    EditingWindow()
    {
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        // The line edits were made without a parent; the layout hands them to content, which goes
        // into the window below.
        layout->addWidget(first);
        layout->addWidget(second);
        window.setCentralWidget(content);
        window.show();
        // A widget has keyboard focus only in the active window, so showing and activating come
        // before setFocus().
        QApplication::setActiveWindow(&window);
        first->setFocus();
        first->setText(QStringLiteral("typed"));
    }
};

} // namespace

TEST(ForceEndEditing, CommitsTheEditAndLeavesNoFocus)
{
    EditingWindow w;
    ASSERT_TRUE(w.first->hasFocus());
    QSignalSpy finished(w.first, &QLineEdit::editingFinished);
    forceEndEditing(&w.window);
    // At least once, because the signal may come from the commit as well as from the loss of
    // focus.
    EXPECT_GE(finished.count(), 1);
    // focusWidget() is the child the window remembers and would focus again when reactivated, so
    // it has to be cleared as well as hasFocus().
    EXPECT_EQ(w.window.focusWidget(), nullptr);
    EXPECT_FALSE(w.first->hasFocus());

    forceEndEditing(&w.window); // nothing focused: no harm
    forceEndEditing(nullptr);
}

TEST(QYWindow, ConfirmingASheetCommitsAndHides)
{
    EditingWindow w; // not a sheet at all
    QSignalSpy finished(w.first, &QLineEdit::editingFinished);
    QSignalSpy ended(&w.window, &QYWindow::sheetEnded);
    w.window.doConfirmSheet();
    EXPECT_GE(finished.count(), 1);
    // Stops the test here if the signal is missing, since the next line reads its first entry.
    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(ended[0][0].toInt(), 0);
    EXPECT_FALSE(w.window.isVisible());
}

TEST(QYWindow, ClosingCommitsEdits)
{
    EditingWindow w;
    QSignalSpy finished(w.first, &QLineEdit::editingFinished);
    w.window.close();
    EXPECT_GE(finished.count(), 1);
}

TEST(ForceEndEditing, CommitsTheCellBeingEditedInAList)
{
    QYWindow window;
    QStandardItemModel model(2, 1);
    auto* table = new QTableView;
    table->setModel(&model);
    window.setCentralWidget(table);
    window.show();
    QApplication::setActiveWindow(&window);
    const QModelIndex cell = model.index(1, 0);
    table->setCurrentIndex(cell);
    table->edit(cell);
    // The editor that edit() opens takes the focus, which is how the test gets hold of it.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(editor);
    // The keys reach only the editor; the model sees the text when the edit is committed.
    QTest::keyClicks(editor, QStringLiteral("42,50"));
    forceEndEditing(&window);
    EXPECT_EQ(model.data(cell).toString(), QStringLiteral("42,50"));
    EXPECT_EQ(table->indexWidget(cell), nullptr); // the editor is closed
    // Closing an editor normally gives the focus back to the table, so that must be cleared too.
    EXPECT_EQ(window.focusWidget(), nullptr);
}

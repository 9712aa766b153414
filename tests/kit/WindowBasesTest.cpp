#include "FakeLibrary.h"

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

namespace {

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

TEST(QYViewController, KeepsTheLibraryOfItsCreation)
{
    FakeLibraryLink link;
    RecordingController early; // no library open yet
    auto library = std::make_shared<QYTabrinoLibrary>(QStringLiteral("a"));
    QYTabrinoLibrary::setCurrent(library);
    EXPECT_EQ(early.library(), nullptr);
    EXPECT_EQ(early.local(), nullptr);
    EXPECT_EQ(early.shared(), nullptr);

    RecordingController pane;
    EXPECT_EQ(pane.library(), library);
    EXPECT_EQ(pane.shared(), library->settingsShare());
    EXPECT_EQ(pane.local(), library->settingsLocal());

    testsupport::LogCapture log;
    pane.setLibrary(nullptr);
    EXPECT_EQ(pane.library(), library);
    EXPECT_TRUE(log.contains(QStringLiteral("QYViewController.library is readonly"), MuraLog::Warning));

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
    EXPECT_EQ(changes.count(), 1);

    testsupport::LogCapture log;
    EXPECT_EQ(window->library(), open);
    EXPECT_EQ(log.count(), 0);

    controller.setLibrary(other);
    EXPECT_EQ(window->library(), open);
    EXPECT_TRUE(log.contains(QStringLiteral("Library #lib other not found in QYWindowController. Instead #lib open"),
                             MuraLog::Warning));

    QYWindow orphan; // no controller: the open library, with the warning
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
        layout->addWidget(first);
        layout->addWidget(second);
        window.setCentralWidget(content);
        window.show();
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
    EXPECT_GE(finished.count(), 1);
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
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, QStringLiteral("42,50"));
    forceEndEditing(&window);
    EXPECT_EQ(model.data(cell).toString(), QStringLiteral("42,50"));
    EXPECT_EQ(table->indexWidget(cell), nullptr); // the editor is closed
    EXPECT_EQ(window.focusWidget(), nullptr);
}

/*
 * Puts plain views and controllers' views into a container and checks who the parent is, what size
 * results and whether labels are translated. Inside a window the container passes the content's
 * size on to the window; without one only the content changes. The fixture's layout has no
 * margins, so window, container and content sizes can be compared directly.
 */
#include "kit/ExtensionView.h"
#include "kit/ViewController.h"

#include "foundation/Localization.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Makes a view of a chosen size without a parent, so the container has to adopt it. The label's
// text doubles as its key in the localization table.
class SizedController : public ViewController
{
public:
    explicit SizedController(QSize size) : m_size(size) {}

protected:
    QWidget* loadView() override
    {
        auto* view = new QWidget;
        new QLabel(QStringLiteral("Greeting"), view);
        view->resize(m_size);
        return view;
    }

private:
    QSize m_size;
};

// A window whose whole content is the container.
struct Window
{
    QWidget window;
    ExtensionView* container = new ExtensionView;
    Window()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(container);
        window.setGeometry(100, 200, 400, 300);
        window.show();
    }
};

} // namespace

TEST(ExtensionView, TheWindowTakesTheSizeOfTheNewContent)
{
    Localization::installTable({{QStringLiteral("Greeting"), QStringLiteral("Hallo")}});
    Window w;
    ASSERT_EQ(w.container->size(), QSize(400, 300));
    SizedController controller(QSize(600, 500));
    w.container->setContainerViewController(&controller);
    // The layout settles through posted events, so sizes are read only after they have run.
    QApplication::processEvents();
    EXPECT_EQ(w.window.size(), QSize(600, 500));
    EXPECT_EQ(w.window.geometry().topLeft(), QPoint(100, 200)); // the top edge stays
    EXPECT_EQ(controller.view()->parentWidget(), w.container);
    EXPECT_EQ(controller.view()->size(), QSize(600, 500));
    EXPECT_EQ(controller.view()->findChild<QLabel*>()->text(), QStringLiteral("Hallo")); // translated
    Localization::installTable({});

    // The same controller again: hosted again, the window sized to the view's size of the moment.
    controller.view()->resize(640, 480);
    w.container->setContainerViewController(&controller);
    QApplication::processEvents();
    EXPECT_EQ(w.window.size(), QSize(640, 480));
    EXPECT_EQ(controller.view()->parentWidget(), w.container);

    // None changes nothing.
    w.container->setContainerViewController(nullptr);
    // A null view or controller is ignored rather than taken as a wish to empty the container:
    // parent and window size stay as they were.
    w.container->setContainerView(nullptr);
    EXPECT_EQ(controller.view()->parentWidget(), w.container);
    EXPECT_EQ(w.window.size(), QSize(640, 480));
}

TEST(ExtensionView, OutsideAWindowOnlyTheContentChanges)
{
    ExtensionView container;
    container.resize(50, 50);
    auto* view = new QLabel(QStringLiteral("view"));
    view->resize(200, 100);
    container.setContainerView(view);
    EXPECT_EQ(container.size(), QSize(50, 50));
    EXPECT_EQ(view->parentWidget(), &container);

    // A controller's view replaces it; the container keeps its view, which can come back.
    SizedController controller(QSize(10, 10));
    container.setContainerViewController(&controller);
    // The label is taken out but stays alive without a parent, and `containerView()` still returns
    // it, so the test can put the same object back.
    EXPECT_EQ(view->parentWidget(), nullptr);
    EXPECT_EQ(container.containerView(), view);
    container.setContainerView(view);
    EXPECT_EQ(view->parentWidget(), &container);
    EXPECT_EQ(controller.view()->parentWidget(), nullptr);
}

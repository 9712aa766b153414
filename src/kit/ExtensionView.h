#pragma once

#include "kit/ViewController.h"

#include <QPointer>
#include <QWidget>

// A container whose content is swapped by assigning it a view controller or a view: the window
// is resized so that its content area has the new view's size (its top-left corner stays), the
// old content leaves, and the new view fills the container, translated and resizing with it.
class ExtensionView : public QWidget
{
    Q_OBJECT
public:
    explicit ExtensionView(QWidget* parent = nullptr);
    ~ExtensionView() override;

    ViewController* containerViewController() const { return m_containerViewController; }
    // Hosts the controller's view; nullptr changes nothing on screen.
    void setContainerViewController(ViewController* controller);

    QWidget* containerView() const { return m_containerView; }
    // Hosts `view`, which the container keeps while it is its view; nullptr changes nothing on screen.
    void setContainerView(QWidget* view);

private:
    void host(QWidget* view);
    void releaseContainerView();

    QPointer<ViewController> m_containerViewController;
    QPointer<QWidget> m_containerView;
};

#include "detail/QYViewControllersListedView.h"

#include "detail/PaneRegistry.h"
#include "detail/PropertyPane.h"
#include "foundation/MuraLogger.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

QYViewControllersListedView::QYViewControllersListedView(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scrollView = new QScrollArea(this);
    m_scrollView->setWidgetResizable(true);
    m_scrollView->setFrameShape(QFrame::NoFrame);
    m_scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_documentView = new QWidget;
    m_documentView->setObjectName(QStringLiteral("QYViewControllersListedBackgroundView"));
    m_stack = new QVBoxLayout(m_documentView);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(0);
    m_stack->addStretch(1);
    m_scrollView->setWidget(m_documentView);
    layout->addWidget(m_scrollView);
}

QYViewControllersListedView::~QYViewControllersListedView()
{
    clear();
}

void QYViewControllersListedView::clear()
{
    for (auto& [name, pane] : m_panes) {
        pane->setRepresentedObject({});
        if (pane->isViewLoaded()) {
            m_stack->removeWidget(pane->view());
            pane->view()->hide();
            pane->view()->setParent(nullptr);
        }
    }
    m_panes.clear();
}

void QYViewControllersListedView::setViewControllersByNames(const QStringList& names)
{
    clear();
    m_requested = names;
    const QVariant object = m_owner ? m_owner->representedObject() : QVariant();
    for (const QString& name : names) {
        std::unique_ptr<PropertyPane> pane = PaneRegistry::make(name);
        if (!pane) {
            MuraLogger::warning(QStringLiteral("#detail No pane named ") + name);
            continue;
        }
        QWidget* view = pane->view();
        m_stack->insertWidget(m_stack->count() - 1, view);
        view->show();
        pane->setRepresentedObject(object);
        m_panes.emplace_back(name, std::move(pane));
    }
    m_documentView->updateGeometry();
}

QList<PropertyPane*> QYViewControllersListedView::viewControllers() const
{
    QList<PropertyPane*> result;
    for (const auto& entry : m_panes)
        result << entry.second.get();
    return result;
}

PropertyPane* QYViewControllersListedView::viewControllerNamed(const QString& name) const
{
    for (const auto& [n, pane] : m_panes)
        if (n == name)
            return pane.get();
    return nullptr;
}

QStringList QYViewControllersListedView::names() const
{
    QStringList result;
    for (const auto& entry : m_panes)
        result << entry.first;
    return result;
}

void QYViewControllersListedView::scrollToTop()
{
    m_scrollView->verticalScrollBar()->setValue(0);
}

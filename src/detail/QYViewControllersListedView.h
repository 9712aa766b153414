#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

class PropertyPane;
class QScrollArea;
class QVBoxLayout;
class ViewController;

// The stack of property panes: the panes named go in, each made by name and packed below the
// previous one, inside a vertical scroll area. Each pane shows the represented object of the
// stack's owner.
class QYViewControllersListedView : public QWidget
{
    Q_OBJECT
public:
    explicit QYViewControllersListedView(QWidget* parent = nullptr);
    ~QYViewControllersListedView() override;

    // Replaces every pane: the old ones are detached from their document first. A name no pane
    // has is left out (logged).
    void setViewControllersByNames(const QStringList& names);
    QList<PropertyPane*> viewControllers() const;
    // The pane of that name, or nullptr.
    PropertyPane* viewControllerNamed(const QString& name) const;
    QStringList names() const;
    // The names last asked for, also those that no pane has.
    const QStringList& requestedNames() const { return m_requested; }

    ViewController* viewController() const { return m_owner; }
    void setViewController(ViewController* owner) { m_owner = owner; }

    QWidget* documentView() const { return m_documentView; }
    QScrollArea* scrollView() const { return m_scrollView; }
    void scrollToTop();

private:
    void clear();

    QScrollArea* m_scrollView = nullptr;
    QWidget* m_documentView = nullptr;
    QVBoxLayout* m_stack = nullptr;
    QPointer<ViewController> m_owner;
    QStringList m_requested;
    std::vector<std::pair<QString, std::unique_ptr<PropertyPane>>> m_panes;
};

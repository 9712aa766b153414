#include "detail/QYInfoViewController.h"

#include "detail/PaneChoice.h"
#include "detail/PropertyPane.h"
#include "detail/QYViewControllersListedView.h"
#include "foundation/Localization.h"
#include "foundation/MainThread.h"
#include "foundation/ModifierKeys.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Notifications.h"
#include "foundation/SoftAssert.h"
#include "foundation/UserDefaults.h"
#include "kit/QYButton.h"
#include "model/AttributeKeys.h"
#include "model/DocumentSchema.h"
#include "model/SettingsSchema.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

QYInfoViewController::QYInfoViewController(QObject* parent) : QYViewController(parent)
{
}

QYInfoViewController::~QYInfoViewController()
{
    removeObservers();
    ViewController::setRepresentedObject({});
}

QWidget* QYInfoViewController::loadView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("QYInfoViewController"));
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_list = new QYViewControllersListedView(view);
    m_list->setViewController(this);
    layout->addWidget(m_list, 1);
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(12, 6, 12, 8);
    m_reject = new QYButton(lc(QStringLiteral("Reject")), view);
    auto* confirm = new QYConfirmTintButton(lc(QStringLiteral("Confirm and Next")), view);
    confirm->awakeFromNib();
    confirm->setDefault(true);
    m_confirm = confirm;
    footer->addWidget(m_reject);
    footer->addStretch(1);
    footer->addWidget(m_confirm);
    layout->addLayout(footer);
    connect(m_confirm, &QPushButton::clicked, this, &QYInfoViewController::confirmRequested);
    connect(m_reject, &QPushButton::clicked, this, &QYInfoViewController::rejectRequested);
    return view;
}

QYViewControllersListedView* QYInfoViewController::listViewController()
{
    view();
    return m_list;
}

QPushButton* QYInfoViewController::confirmButton()
{
    view();
    return m_confirm;
}

QPushButton* QYInfoViewController::rejectButton()
{
    view();
    return m_reject;
}

DocumentSchema* QYInfoViewController::document() const
{
    return PropertyPane::unwrap(representedObject());
}

void QYInfoViewController::setDocument(DocumentSchema* document)
{
    setRepresentedObject(PropertyPane::wrap(document));
}

void QYInfoViewController::setRepresentedObject(const QVariant& object)
{
    DocumentSchema* doc = PropertyPane::unwrap(object);
    if (doc == document())
        return;
    view();
    if (document())
        removeObservers();
    const int tag = focusedTag();
    ViewController::setRepresentedObject(PropertyPane::wrap(doc));
    // The panes show the new document, also when the rebuild below leaves them in place.
    for (PropertyPane* pane : m_list->viewControllers())
        pane->setRepresentedObject(representedObject());
    handleUpdateView();
    if (tag > 0) {
        QPointer<QYInfoViewController> self(this);
        QTimer::singleShot(0, this, [self, tag] {
            if (self)
                self->restoreFocus(tag);
        });
    }
    if (doc)
        addObservers();
}

void QYInfoViewController::handleUpdateView(bool always)
{
    SOFT_ASSERT(isMainThread(), QStringLiteral("Code running outside of main thread."));
    DocumentSchema* doc = document();
    if (!doc || !doc->managedObjectContext())
        return;
    const SettingsSchema* settings = shared();
    const PaneChoice::Settings choice = settings ? PaneChoice::Settings::from(*settings) : PaneChoice::Settings();
    const QStringList names =
        PaneChoice::names(choice, doc->zqReadIsReceipt(), UserDefaults::standard().boolForKey(QStringLiteral("Debug")));
    if (!always && names == m_list->requestedNames())
        return;
    m_list->setViewControllersByNames(names);
}

void QYInfoViewController::handleUpdateBusy(const QVariant& object)
{
    const DocumentSchema* doc = document();
    if (doc && object.toMap().value(QStringLiteral("docUID")).toString() == doc->uid())
        handleUpdateView();
}

void QYInfoViewController::handleFlagsChanged()
{
    const SettingsSchema* settings = shared();
    if (!settings || !settings->flagValue(attr::sShowPayment).value_or(false) || !m_confirm)
        return;
    const DocumentSchema* doc = document();
    const bool paid = doc && doc->zqReadIsReceipt() && zqIsOptionKeyDown();
    m_confirm->setText(lc(paid ? QStringLiteral("Confirm and Paid") : QStringLiteral("Confirm and Next")));
}

void QYInfoViewController::addObservers()
{
    NotificationCenter& centre = NotificationCenter::defaultCenter();
    m_tokens << centre.addObserver(NOTIFICATION_shouldUpdateView, nullptr,
                                   [this](const Notification&) { handleUpdateView(false); });
    m_tokens << centre.addObserver(NOTIFICATION_didImportItem, nullptr,
                                   [this](const Notification& n) { handleUpdateBusy(n.value); });
    m_tokens << centre.addObserver(NOTIFICATION_shouldUpdateConfirmButton, nullptr,
                                   [this](const Notification&) { handleFlagsChanged(); });
}

void QYInfoViewController::removeObservers()
{
    for (int token : m_tokens)
        NotificationCenter::defaultCenter().removeObserver(token);
    m_tokens.clear();
}

// The tag of the focused view inside the panes, or of its nearest tagged ancestor; -1 for none.
int QYInfoViewController::focusedTag() const
{
    QWidget* root = const_cast<QYInfoViewController*>(this)->view();
    for (QWidget* w = QApplication::focusWidget(); w && root->isAncestorOf(w); w = w->parentWidget()) {
        const QVariant tag = w->property("tag");
        if (tag.isValid() && tag.toInt() >= 0)
            return tag.toInt();
    }
    return -1;
}

void QYInfoViewController::restoreFocus(int tag)
{
    for (QWidget* w : view()->findChildren<QWidget*>())
        if (w->property("tag").isValid() && w->property("tag").toInt() == tag && w->isVisible()) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
}

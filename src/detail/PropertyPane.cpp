#include "detail/PropertyPane.h"

#include "foundation/MainThread.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Notifications.h"
#include "foundation/SoftAssert.h"
#include "model/DocumentSchema.h"
#include "store/ManagedObjectContext.h"

#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QVBoxLayout>

PropertyPane::PropertyPane(QObject* parent) : QYViewController(parent)
{
}

PropertyPane::~PropertyPane()
{
    SOFT_ASSERT(m_document == nullptr, QStringLiteral("An important assertion did fail. Please send this error."));
    detach();
    if (m_highlightToken)
        NotificationCenter::defaultCenter().removeObserver(m_highlightToken);
}

QVariant PropertyPane::wrap(DocumentSchema* document)
{
    return document ? QVariant::fromValue(document) : QVariant();
}

DocumentSchema* PropertyPane::unwrap(const QVariant& object)
{
    return object.metaType() == QMetaType::fromType<DocumentSchema*>() ? object.value<DocumentSchema*>() : nullptr;
}

ManagedObjectContext* PropertyPane::context() const
{
    return m_document ? m_document->managedObjectContext() : nullptr;
}

void PropertyPane::setRepresentedObject(const QVariant& object)
{
    view(); // the controls exist before they show a document
    detach();
    m_document = unwrap(object);
    ViewController::setRepresentedObject(wrap(m_document));
    documentChanged();
}

QWidget* PropertyPane::loadView()
{
    auto* view = new QWidget;
    view->setObjectName(metaObject()->className());
    buildView(view);
    return view;
}

void PropertyPane::saveEdit()
{
    if (ManagedObjectContext* moc = context(); moc && moc->hasChanges())
        moc->zqSaveAndHandleError();
}

void PropertyPane::observe(const QStringList& keys, std::function<void()> changed)
{
    if (!m_document)
        return;
    auto shared = std::make_shared<std::function<void()>>(std::move(changed));
    for (const QString& key : keys)
        m_observerTokens << m_document->addObserver(key, [shared](ManagedObject&, const QString&) { (*shared)(); });
}

void PropertyPane::detach()
{
    if (m_document)
        for (int token : m_observerTokens)
            m_document->removeObserver(token);
    m_observerTokens.clear();
    m_document = nullptr;
}

void PropertyPane::setHighlightField(const QString& name, QLineEdit* field)
{
    m_highlightName = name;
    m_highlightField = field;
    if (!m_highlightToken)
        m_highlightToken =
            NotificationCenter::defaultCenter().addObserver(NOTIFICATION_shouldUpdateValueHighlights, nullptr,
                                                            [this](const Notification& n) { handleColor(n.userInfo); });
}

void PropertyPane::handleColor(const QVariantMap& userInfo)
{
    SOFT_ASSERT(isMainThread(), QStringLiteral("Code running outside of main thread."));
    if (!m_highlightField || !m_document)
        return;
    const bool mine = userInfo.value(QStringLiteral("name")).toString() == m_highlightName;
    const QColor color =
        userInfo.value(mine ? QStringLiteral("color") : QStringLiteral("defaultColor")).value<QColor>();
    if (!color.isValid()) {
        m_highlightField->setPalette(QPalette()); // the field's own colours again, as its window has them
        return;
    }
    QWidget* parent = m_highlightField->parentWidget();
    QPalette palette = parent ? parent->palette() : m_highlightField->palette();
    palette.setColor(QPalette::Base, color);
    m_highlightField->setPalette(palette);
}

void PropertyPane::textFieldDidBecomeFirstResponder(QWidget* field)
{
    NotificationCenter::defaultCenter().post(NOTIFICATION_didActivateTextField, field,
                                             {{QStringLiteral("field"), QVariant::fromValue<QObject*>(field)}});
}

void PropertyPane::textFieldWillResignFirstResponder(QWidget* field)
{
    NotificationCenter::defaultCenter().post(NOTIFICATION_didDeactivateTextField, field,
                                             {{QStringLiteral("field"), QVariant::fromValue<QObject*>(field)}});
}

QVBoxLayout* PropertyPane::paneLayout(QWidget* view, const QString& title)
{
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(15, 6, 15, 6);
    layout->setSpacing(3);
    if (!title.isEmpty())
        layout->addWidget(titleLabel(title, view));
    return layout;
}

QLabel* PropertyPane::titleLabel(const QString& text, QWidget* parent)
{
    auto* title = new QLabel(text, parent);
    title->setObjectName(QStringLiteral("paneTitle"));
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    font.setBold(true);
    title->setFont(font);
    title->setForegroundRole(QPalette::PlaceholderText);
    return title;
}

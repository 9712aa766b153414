#include "detail/QYComboBox.h"

#include "model/ArrayController.h"
#include "model/AttributeKeys.h"
#include "model/BaseSchema.h"
#include "model/DocumentSchema.h"
#include "store/ManagedObjectContext.h"
#include "store/Predicate.h"

#include <QLineEdit>

#include <algorithm>

QYComboBox::QYComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(20);
    // The list is filtered here (through the store's folding), not by Qt's completer.
    setCompleter(nullptr);
    connect(lineEdit(), &QLineEdit::textEdited, this, &QYComboBox::textEdited);
    connect(lineEdit(), &QLineEdit::editingFinished, this, [this] {
        if (!m_updating && m_document && onCommit)
            onCommit(currentText());
        if (!m_partial.isEmpty()) {
            m_partial.clear();
            reloadItems();
        }
    });
}

QYComboBox::~QYComboBox()
{
    setRepresentedObject(nullptr);
}

void QYComboBox::setEntity(const QString& entityName, const QString& keyPath)
{
    m_entity = entityName;
    m_keyPath = keyPath;
}

void QYComboBox::setRepresentedObject(DocumentSchema* document)
{
    stopObserving();
    m_document = document;
    reloadItems();
    if (!m_document)
        return;
    m_documentToken = m_document->addObserver(m_keyPath, [this](ManagedObject&, const QString&) {
        observeReferenced();
        updateValue();
    });
    observeReferenced();
    updateValue();
}

void QYComboBox::stopObserving()
{
    if (m_document && m_documentToken)
        m_document->removeObserver(m_documentToken);
    m_documentToken = 0;
    if (m_referenced && m_referencedToken)
        m_referenced->removeObserver(m_referencedToken);
    m_referenced = nullptr;
    m_referencedToken = 0;
}

void QYComboBox::observeReferenced()
{
    if (m_referenced && m_referencedToken)
        m_referenced->removeObserver(m_referencedToken);
    m_referencedToken = 0;
    m_referenced = referencedRecord();
    if (m_referenced)
        m_referencedToken =
            m_referenced->addObserver(attr::title, [this](ManagedObject&, const QString&) { updateValue(); });
}

ManagedObject* QYComboBox::referencedRecord() const
{
    if (!m_document || !m_document->managedObjectContext())
        return nullptr;
    const QString uid = m_document->stringValue(m_keyPath);
    if (uid.isEmpty())
        return nullptr;
    const auto found = m_document->managedObjectContext()->executeFetchRequest(
        FetchRequest(m_entity, Predicate::withFormat(QStringLiteral("uid = %@"), uid)));
    return found.ok() && !found.value().isEmpty() ? found.value().first() : nullptr;
}

void QYComboBox::updateValue()
{
    QString text;
    if (const ManagedObject* record = referencedRecord())
        text = record->value(attr::title).toString();
    m_partial.clear();
    m_updating = true;
    setEditText(text);
    m_updating = false;
}

QStringList QYComboBox::comboBoxContents() const
{
    return m_partial.isEmpty() ? titlesMatching({}, {})
                               : titlesMatching(QStringLiteral("title CONTAINS[cd] %@"), m_partial);
}

QString QYComboBox::completedString(const QString& typed, const QStringList& titlesBeginningWithIt)
{
    if (titlesBeginningWithIt.isEmpty())
        return {};
    return typed + titlesBeginningWithIt.first().mid(typed.size());
}

void QYComboBox::textEdited(const QString& text)
{
    if (m_updating)
        return;
    const bool deleted = text.size() <= m_partial.size();
    m_partial = text;
    reloadItems();
    if (deleted || text.isEmpty())
        return;
    const QString completed = completedString(text, titlesMatching(QStringLiteral("title BEGINSWITH[cd] %@"), text));
    if (completed.size() <= text.size())
        return;
    m_updating = true;
    lineEdit()->setText(completed);
    lineEdit()->setSelection(static_cast<int>(text.size()), static_cast<int>(completed.size() - text.size()));
    m_updating = false;
}

QStringList QYComboBox::titlesMatching(const QString& format, const QString& text) const
{
    ArrayController* list = pickList();
    if (!list)
        return {};
    // Records made a moment ago count too, before the context has announced them.
    list->forceLoad();
    // The store's own matching, so that case and accents fold as in its fetches.
    const PredicatePtr match = format.isEmpty() ? nullptr : Predicate::withFormat(format, text);
    QStringList titles;
    for (ManagedObject* record : list->arrangedObjects()) {
        if (match && !match->evaluate(*record))
            continue;
        const QString title = record->value(attr::title).toString();
        if (!title.isEmpty() && !titles.contains(title))
            titles << title;
    }
    return titles;
}

ArrayController* QYComboBox::pickList() const
{
    ManagedObjectContext* moc = m_document ? m_document->managedObjectContext() : nullptr;
    if (!moc || m_entity.isEmpty())
        return nullptr;
    if (!m_pickList || m_pickList->managedObjectContext().get() != moc || m_pickList->entityName() != m_entity)
        m_pickList = ArrayController::pickList(moc->shared_from_this(), m_entity);
    return m_pickList.get();
}

void QYComboBox::reloadItems()
{
    m_updating = true;
    const QString text = currentText();
    const int cursor = lineEdit()->cursorPosition();
    clear();
    addItems(comboBoxContents());
    setEditText(text);
    lineEdit()->setCursorPosition(cursor);
    m_updating = false;
}

#include "detail/QYInfoNotes.h"

#include "detail/QYInfoNotesTextView.h"
#include "foundation/Localization.h"
#include "model/AttributeKeys.h"
#include "model/DocumentSchema.h"

#include <QVBoxLayout>

void QYInfoNotes::buildView(QWidget* view)
{
    QVBoxLayout* layout = paneLayout(view, lc(QStringLiteral("Notes")));
    m_text = new QYInfoNotesTextView(view);
    m_text->setTag(kTag);
    m_text->setProperty("tag", kTag);
    layout->addWidget(m_text);
    view->setFixedHeight(m_text->paneHeight());
    connect(m_text, &QYInfoNotesTextView::heightChanged, view, [view](int height) { view->setFixedHeight(height); });
    connect(m_text, &QYInfoNotesTextView::editingFinished, this, &QYInfoNotes::storeNotes);
}

void QYInfoNotes::documentChanged()
{
    showNotes();
    observe({attr::notes}, [this] { showNotes(); });
}

void QYInfoNotes::showNotes()
{
    const QString notes = document() ? document()->stringValue(attr::notes) : QString();
    if (m_text->toPlainText() == notes)
        return;
    m_showing = true;
    m_text->setPlainText(notes);
    m_showing = false;
}

void QYInfoNotes::storeNotes()
{
    if (m_showing || !document())
        return;
    const QString text = m_text->toPlainText();
    if (text == document()->stringValue(attr::notes))
        return;
    document()->setValue(attr::notes, text.isEmpty() ? QVariant() : QVariant(text));
    saveEdit();
}

#include "detail/QYInfoNotes.h"

#include "detail/QYInfoNotesTextView.h"
#include "foundation/Localization.h"
#include "foundation/ShownText.h"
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
    const bool cut = notes.size() > kMaxShownLength;
    const QString shown = cut ? ShownText::shortened(notes, kMaxShownLength) : notes;
    if (cut == m_cut && m_text->toPlainText() == shown)
        return;
    m_showing = true;
    m_cut = cut;
    m_text->setReadOnly(cut);
    m_text->setPlainText(shown);
    m_showing = false;
}

void QYInfoNotes::storeNotes()
{
    if (m_showing || m_cut || !document())
        return;
    const QString text = m_text->toPlainText();
    if (text == document()->stringValue(attr::notes))
        return;
    document()->setValue(attr::notes, text.isEmpty() ? QVariant() : QVariant(text));
    saveEdit();
}

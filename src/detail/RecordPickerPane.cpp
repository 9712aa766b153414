#include "detail/RecordPickerPane.h"

#include "detail/QYComboBox.h"

#include <QVBoxLayout>

#include <utility>

RecordPickerPane::RecordPickerPane(QString entityName, QString key, QString title, int tag, QObject* parent)
    : PropertyPane(parent),
      m_entity(std::move(entityName)),
      m_key(std::move(key)),
      m_title(std::move(title)),
      m_tag(tag)
{
}

RecordPickerPane::~RecordPickerPane()
{
    // The picker stops observing the document before the document is let go.
    if (m_combo)
        m_combo->setRepresentedObject(nullptr);
}

void RecordPickerPane::buildView(QWidget* view)
{
    QVBoxLayout* layout = paneLayout(view, m_title);
    m_combo = new QYComboBox(view);
    m_combo->setProperty("tag", m_tag);
    m_combo->setEntity(m_entity, m_key);
    m_combo->onCommit = [this](const QString& text) {
        doSetValue(text);
        saveEdit();
    };
    layout->addWidget(m_combo);
}

void RecordPickerPane::documentChanged()
{
    m_combo->setRepresentedObject(document());
}

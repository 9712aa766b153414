/*
 * Creates the field and its binding in buildView, which has to run before documentChanged:
 * m_binding is null until then, and each change of document goes through it to attach.
 */
#include "detail/TextFieldPane.h"

#include "detail/PaneBinding.h"
#include "kit/QYTextField.h"

#include <QVBoxLayout>

#include <utility>

TextFieldPane::TextFieldPane(QString key, QString title, int tag, QObject* parent)
    : PropertyPane(parent), m_key(std::move(key)), m_title(std::move(title)), m_tag(tag)
{
}

void TextFieldPane::buildView(QWidget* view)
{
    QVBoxLayout* layout = paneLayout(view, m_title);
    m_field = new QYTextField(view);
    m_field->setResponderDelegate(this);
    m_field->setProperty("tag", m_tag);
    layout->addWidget(m_field);
    m_binding = new PaneBinding(*this, m_field, m_key);
}

void TextFieldPane::documentChanged()
{
    m_binding->attach();
}

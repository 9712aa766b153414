#include "detail/PaneBinding.h"

#include "detail/PropertyPane.h"
#include "foundation/ValueTransformerRegistry.h"
#include "model/DocumentSchema.h"

#include <QLineEdit>

#include <utility>

PaneBinding::PaneBinding(PropertyPane& pane, QLineEdit* field, const QString& key, const QString& transformerName)
    : PaneBinding(
        pane, field, {key}, [key](const DocumentSchema& d) { return d.value(key); },
        [key](DocumentSchema& d, const QVariant& v) { d.setValue(key, v); }, transformerName)
{
}

PaneBinding::PaneBinding(PropertyPane& pane, QLineEdit* field, QStringList keys, Read read, Write write,
                         const QString& transformerName)
    : QObject(field),
      m_pane(pane),
      m_field(field),
      m_keys(std::move(keys)),
      m_read(std::move(read)),
      m_write(std::move(write)),
      m_transformerName(transformerName)
{
    // The detail reads which value the focused field edits ("tax" turns clicks into tax values).
    if (!m_keys.isEmpty() && !field->property(kKeyPathProperty).isValid())
        field->setProperty(kKeyPathProperty, m_keys.first());
    connect(field, &QLineEdit::editingFinished, this, [this] { commit(); });
}

void PaneBinding::attach()
{
    refresh();
    m_pane.observe(m_keys, [this] { refresh(); });
}

void PaneBinding::refresh()
{
    if (!m_field)
        return;
    const DocumentSchema* document = m_pane.document();
    const QString text = document ? toText(m_read(*document)) : QString();
    if (m_field->text() != text)
        m_field->setText(text);
}

bool PaneBinding::commit()
{
    DocumentSchema* document = m_pane.document();
    if (!document || !m_field || m_field->isReadOnly() || !m_write)
        return false;
    const QVariant value = toModel(m_field->text());
    if (toText(value) == toText(m_read(*document)) && value.isNull() == m_read(*document).isNull())
        return false;
    m_write(*document, value);
    refresh();
    m_pane.saveEdit();
    return true;
}

QVariant PaneBinding::toModel(const QString& text) const
{
    if (const auto transformer = ValueTransformerRegistry::transformerForName(m_transformerName))
        return transformer->reverseTransformedValue(text);
    return text.isEmpty() ? QVariant() : QVariant(text);
}

QString PaneBinding::toText(const QVariant& value) const
{
    if (!value.isValid() || value.isNull())
        return {};
    if (const auto transformer = ValueTransformerRegistry::transformerForName(m_transformerName))
        return transformer->transformedValue(value).toString();
    return value.toString();
}

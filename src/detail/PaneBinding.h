#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class DocumentSchema;
class PropertyPane;
class QLineEdit;

// The value binding of one text field of a pane: the field shows a value of the pane's document
// (through a named value transformer) and follows every change of the keys it depends on; when
// editing ends, what was typed goes back through the transformer into the document, in the
// document's context. Nothing is written when the value did not change.
class PaneBinding : public QObject
{
    Q_OBJECT
public:
    using Read = std::function<QVariant(const DocumentSchema&)>;
    using Write = std::function<void(DocumentSchema&, const QVariant&)>;

    // The stored value of `key`, read and written as it stands.
    PaneBinding(PropertyPane& pane, QLineEdit* field, const QString& key, const QString& transformerName = {});
    PaneBinding(PropertyPane& pane, QLineEdit* field, QStringList keys, Read read, Write write,
                const QString& transformerName = {});

    // Shows the document's value and observes its keys; the pane calls it for every new document.
    void attach();
    void refresh();
    // Writes the field's text into the document; false when nothing changed.
    bool commit();

    QLineEdit* field() const { return m_field; }
    // The property of a pane field that names the document key it edits.
    static constexpr const char* kKeyPathProperty = "keyPath";
    const QStringList& keys() const { return m_keys; }

private:
    QVariant toModel(const QString& text) const;
    QString toText(const QVariant& value) const;

    PropertyPane& m_pane;
    QPointer<QLineEdit> m_field;
    QStringList m_keys;
    Read m_read;
    Write m_write;
    QString m_transformerName;
};

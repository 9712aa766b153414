#pragma once

#include "kit/QYTextFieldDelegate.h"
#include "kit/QYViewController.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>

class DocumentSchema;
class ManagedObjectContext;
class QLabel;
class QLineEdit;
class QVBoxLayout;

// The base of the detail's property panes: a view of one document record. The stack hands the
// document in through setRepresentedObject (a DocumentSchema* in the variant, or nothing); the
// pane observes the record's keys it shows and drops every observation when the document changes.
// Its text fields report focus to the detail, and the field named by highlightName() takes the
// colour of the detail's value highlights.
class PropertyPane : public QYViewController, public QYTextFieldDelegate
{
    Q_OBJECT
public:
    explicit PropertyPane(QObject* parent = nullptr);
    // A pane still showing a document is detached first, with the assertion logged.
    ~PropertyPane() override;

    void setRepresentedObject(const QVariant& object) override;
    DocumentSchema* document() const { return m_document; }
    ManagedObjectContext* context() const;

    static QVariant wrap(DocumentSchema* document);
    static DocumentSchema* unwrap(const QVariant& object);

    // Calls `changed` after every change of one of the keys of the shown document, until the
    // document changes.
    void observe(const QStringList& keys, std::function<void()> changed);

    // Saves the document's context after an edit in the pane, so that the value is in the
    // package's transaction file at once instead of at the library's next save.
    void saveEdit();

    void textFieldDidBecomeFirstResponder(QWidget* field) override;
    void textFieldWillResignFirstResponder(QWidget* field) override;

protected:
    QWidget* loadView() override;
    // Builds the pane's controls into `view`; called once, before the first document.
    virtual void buildView(QWidget* view) = 0;
    // The document changed (also to none); observations of the old one are gone already.
    virtual void documentChanged() {}

    // The pane's column: its title (already localised, none for "") above its controls.
    static QVBoxLayout* paneLayout(QWidget* view, const QString& title);
    // A small caption in the style of the panes' titles; the text is shown as given.
    static QLabel* titleLabel(const QString& text, QWidget* parent);
    // Where a found value of this name ("gross", "tax", "date") shows its colour.
    void setHighlightField(const QString& name, QLineEdit* field);

private:
    void detach();
    void handleColor(const QVariantMap& userInfo);

    DocumentSchema* m_document = nullptr;
    QList<int> m_observerTokens;
    int m_highlightToken = 0;
    QString m_highlightName;
    QPointer<QLineEdit> m_highlightField;
};

Q_DECLARE_OPAQUE_POINTER(DocumentSchema*)
Q_DECLARE_METATYPE(DocumentSchema*)

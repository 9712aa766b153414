#pragma once

#include <QComboBox>
#include <QPointer>

#include <functional>
#include <memory>

class ArrayController;
class DocumentSchema;
class ManagedObject;

// The picker of a record the document refers to by uid (its contact or category): it lists the
// titles of the library's live records of that entity, completes and filters what is typed
// (ignoring case), shows the title of the record the document names and follows changes of the
// reference and of that record's title. Committing hands the typed text to the pane.
class QYComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit QYComboBox(QWidget* parent = nullptr);
    ~QYComboBox() override;

    // The entity of the candidates ("ContactSchema") and the document key that holds the uid.
    void setEntity(const QString& entityName, const QString& keyPath);
    // The document shown, or nothing; observations of the previous one end.
    void setRepresentedObject(DocumentSchema* document);
    DocumentSchema* representedObject() const { return m_document; }

    // The title of the referenced record, or "".
    void updateValue();
    // The titles of the live (not deleted, not archived) candidates, sorted by title; while the
    // user types, those that contain what was typed, ignoring case and accents.
    QStringList comboBoxContents() const;
    QString partialString() const { return m_partial; }
    // The typed text completed by the first title that begins with it (ignoring case and
    // accents): the user's letters keep their case, the rest comes from the title. Nothing when
    // no title begins with it.
    static QString completedString(const QString& typed, const QStringList& titlesBeginningWithIt);
    void reloadItems();

    // Editing ended with this text.
    std::function<void(const QString&)> onCommit;

private:
    void textEdited(const QString& text);
    QStringList titlesMatching(const QString& format, const QString& text) const;
    // The live candidates of the entity in the shown document's context, made on first use.
    ArrayController* pickList() const;
    ManagedObject* referencedRecord() const;
    void observeReferenced();
    void stopObserving();

    QString m_entity;
    QString m_keyPath;
    DocumentSchema* m_document = nullptr;
    int m_documentToken = 0;
    ManagedObject* m_referenced = nullptr;
    int m_referencedToken = 0;
    bool m_updating = false;
    QString m_partial;
    mutable std::unique_ptr<ArrayController> m_pickList;
};

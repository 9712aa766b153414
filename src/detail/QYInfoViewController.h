#pragma once

#include "kit/QYViewController.h"

#include <QPointer>

class DocumentSchema;
class QPushButton;
class QYViewControllersListedView;

// The pane side of the detail: chooses the panes for the shown document from the library's
// settings, rebuilds them when the document or the data change, keeps the keyboard focus on the
// same field when the user moves to another document, and relabels the confirm button while
// Option (Alt) is held.
class QYInfoViewController : public QYViewController
{
    Q_OBJECT
public:
    explicit QYInfoViewController(QObject* parent = nullptr);
    ~QYInfoViewController() override;

    // A DocumentSchema* (PropertyPane::wrap) or nothing; the same document again changes nothing.
    void setRepresentedObject(const QVariant& object) override;
    void setDocument(DocumentSchema* document);
    DocumentSchema* document() const;

    // Rebuilds the panes for the shown document; without one, or without the library's
    // context, the panes stay as they are. After a change of the data (`always` false) panes
    // that are still the right ones stay, since they follow the document themselves and a
    // rebuild would take the keyboard focus from the field being edited.
    void handleUpdateView(bool always = true);
    // The object of an import notification: the panes are rebuilt when it names the shown document.
    void handleUpdateBusy(const QVariant& object);
    void handleFlagsChanged();

    QYViewControllersListedView* listViewController();
    QPushButton* confirmButton();
    QPushButton* rejectButton();

signals:
    void confirmRequested();
    void rejectRequested();

protected:
    QWidget* loadView() override;

private:
    void addObservers();
    void removeObservers();
    int focusedTag() const;
    void restoreFocus(int tag);

    QPointer<QYViewControllersListedView> m_list;
    QPointer<QPushButton> m_confirm;
    QPointer<QPushButton> m_reject;
    QList<int> m_tokens;
};

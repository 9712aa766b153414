#pragma once

#include <QDialog>

#include <memory>

class QPlainTextEdit;
class QPushButton;
class ShareViewController;
struct ShareAttachment;

// The share program's only window: the title, what is being shared, a note field and the buttons
// Cancel and Send. Send is always enabled; the window stays until the request has ended.
class ShareComposeWindow : public QDialog
{
    Q_OBJECT
public:
    ShareComposeWindow(std::shared_ptr<ShareViewController> controller, const QList<ShareAttachment>& shared,
                       QWidget* parent = nullptr);

    QPlainTextEdit* noteField() const { return m_note; }
    QPushButton* sendButton() const { return m_send; }
    // Cancel, Escape and closing the window: cancels the request, unless Send has run.
    void reject() override;

private:
    void send();

    std::shared_ptr<ShareViewController> m_controller;
    QPlainTextEdit* m_note = nullptr;
    QPushButton* m_send = nullptr;
    bool m_sent = false;
};

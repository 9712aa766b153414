#pragma once

#include "app/SupportForm.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QListWidget;
class QYTextEditorField;

// The support form: subject, message and the list of attachments, which the user sees before
// anything is saved or sent. "Send" is offered only when a support address is configured.
class SupportFormWindow : public QDialog
{
public:
    struct Attachers
    {
        std::function<void()> documents; // empty: not offered
        std::function<std::optional<SupportForm::Attachment>()> library;
    };

    SupportFormWindow(SupportForm::Content content, Attachers attachers, QWidget* parent = nullptr);

    void addAttachment(const SupportForm::Attachment& attachment);
    const SupportForm::Content& content() const { return m_content; }

private:
    void saveBundle();
    void send();

    SupportForm::Content m_content;
    Attachers m_attachers;
    QComboBox* m_subject = nullptr;
    QYTextEditorField* m_body = nullptr;
    QListWidget* m_attachments = nullptr;
};

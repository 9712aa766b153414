#include "share/ShareComposeWindow.h"

#include "share/ShareViewController.h"

#include "foundation/Localization.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

ShareComposeWindow::ShareComposeWindow(std::shared_ptr<ShareViewController> controller,
                                       const QList<ShareAttachment>& shared, QWidget* parent)
    : QDialog(parent), m_controller(std::move(controller))
{
    m_controller->viewDidLoad();
    setWindowTitle(m_controller->title());
    auto* layout = new QVBoxLayout(this);

    auto* title = new QLabel(m_controller->title());
    QFont big = title->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.3);
    title->setFont(big);
    layout->addWidget(title);

    auto* list = new QListWidget;
    list->setObjectName(QStringLiteral("shared"));
    for (const ShareAttachment& attachment : shared) {
        const bool file = attachment.location.isLocalFile();
        auto* row = new QListWidgetItem(
            QIcon::fromTheme(file ? QStringLiteral("text-x-generic") : QStringLiteral("text-html")),
            file ? QFileInfo(attachment.location.toLocalFile()).fileName() : attachment.location.toDisplayString());
        row->setToolTip(file ? attachment.location.toLocalFile() : attachment.location.toDisplayString());
        list->addItem(row);
    }
    list->setMaximumHeight(list->sizeHintForRow(0) * 5 + 8);
    list->setVisible(!shared.isEmpty());
    layout->addWidget(list);

    m_note = new QPlainTextEdit;
    m_note->setObjectName(QStringLiteral("note"));
    m_note->setPlaceholderText(lc(QStringLiteral("Note for the imported documents")));
    m_note->setTabChangesFocus(true);
    layout->addWidget(m_note, 1);

    auto* buttons = new QDialogButtonBox;
    buttons->addButton(QDialogButtonBox::Cancel)->setText(lc(QStringLiteral("Cancel")));
    m_send = buttons->addButton(lc(QStringLiteral("&Send")), QDialogButtonBox::AcceptRole);
    m_send->setDefault(true);
    m_send->setEnabled(m_controller->isContentValid());
    connect(buttons, &QDialogButtonBox::accepted, this, &ShareComposeWindow::send);
    connect(buttons, &QDialogButtonBox::rejected, this, &ShareComposeWindow::reject);
    layout->addWidget(buttons);
    resize(480, 320);
    m_note->setFocus();
}

void ShareComposeWindow::send()
{
    if (m_sent)
        return;
    m_sent = true;
    m_send->setEnabled(false);
    // The window always has a text, empty when nothing was typed.
    m_controller->didSelectPost(m_note->toPlainText());
}

void ShareComposeWindow::reject()
{
    if (m_sent)
        return; // the Send under way ends the request
    m_controller->didSelectCancel();
}

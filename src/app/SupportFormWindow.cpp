#include "app/SupportFormWindow.h"

#include "app/FrameworkServices.h"

#include "foundation/ErrorAlert.h"
#include "foundation/Localization.h"
#include "foundation/MuraLogger.h"
#include "foundation/UserDefaults.h"
#include "kit/QYTextEditorField.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

SupportFormWindow::SupportFormWindow(SupportForm::Content content, Attachers attachers, QWidget* parent)
    : QDialog(parent), m_content(std::move(content)), m_attachers(std::move(attachers))
{
    setWindowTitle(lc(QStringLiteral("support.formTitle")));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_subject = new QComboBox(this);
    for (const QString& subject : m_content.subjectTypes)
        m_subject->addItem(lc(subject), subject);
    form->addRow(lc(QStringLiteral("support.subject")), m_subject);
    // Return starts a new line of the message; Tab moves on to the attachments.
    m_body = new QYTextEditorField(this);
    m_body->setObjectName(QStringLiteral("supportMessage"));
    m_body->setPlainText(m_content.body);
    form->addRow(lc(QStringLiteral("support.message")), m_body);
    m_attachments = new QListWidget(this);
    m_attachments->setMaximumHeight(110);
    form->addRow(lc(QStringLiteral("support.attachments")), m_attachments);
    layout->addLayout(form);
    for (const auto& attachment : std::as_const(m_content.attachments))
        m_attachments->addItem(attachment.fileName);

    auto* buttons = new QDialogButtonBox(this);
    auto* attach = new QToolButton(this);
    attach->setText(lc(QStringLiteral("support.attach")));
    attach->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(attach);
    if (m_attachers.documents)
        menu->addAction(lc(QStringLiteral("Attach Selected Documents")), this, [this] { m_attachers.documents(); });
    menu->addAction(lc(QStringLiteral("Attach Library")), this, [this] {
        if (m_attachers.library)
            if (auto attachment = m_attachers.library())
                addAttachment(*attachment);
    });
    menu->addAction(lc(QStringLiteral("Attach Preferences")), this,
                    [this] { addAttachment(SupportForm::preferences(UserDefaults::standard())); });
    menu->addAction(lc(QStringLiteral("Attach Log Files")), this, [this] {
        for (const auto& attachment : SupportForm::logFiles())
            addAttachment(attachment);
    });
    attach->setMenu(menu);
    buttons->addButton(attach, QDialogButtonBox::ActionRole);
    auto* save = buttons->addButton(lc(QStringLiteral("support.saveBundle")), QDialogButtonBox::ActionRole);
    connect(save, &QPushButton::clicked, this, [this] { saveBundle(); });
    if (!UserDefaults::standard().stringForKey(QStringLiteral("SupportAddress")).isEmpty()) {
        auto* sendButton = buttons->addButton(lc(QStringLiteral("support.send")), QDialogButtonBox::AcceptRole);
        connect(sendButton, &QPushButton::clicked, this, [this] { send(); });
    }
    buttons->addButton(lc(QStringLiteral("Cancel")), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(560, 460);
}

void SupportFormWindow::addAttachment(const SupportForm::Attachment& attachment)
{
    m_content.attachments << attachment;
    m_attachments->addItem(attachment.fileName);
}

void SupportFormWindow::saveBundle()
{
    const QString suggested = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                                  .filePath(QStringLiteral("Papyrant-Support.zip"));
    QFileDialog dialog(this, lc(QStringLiteral("support.saveBundle")), suggested);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setLabelText(QFileDialog::Accept, lc(QStringLiteral("panel.save")));
    dialog.setLabelText(QFileDialog::Reject, lc(QStringLiteral("Cancel")));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    if (auto error = SupportForm::saveBundle(m_content, m_subject->currentText(), m_body->toPlainText(),
                                             dialog.selectedFiles().first()))
        zqShowErrorAlert(lc(QStringLiteral("support.saveFailed")) + QStringLiteral(" ") + *error);
}

void SupportFormWindow::send()
{
    const auto path = FrameworkServices::privateTempFileNameWithSuffix(QStringLiteral("zip"));
    if (!path || SupportForm::saveBundle(m_content, m_subject->currentText(), m_body->toPlainText(), *path))
        return;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    auto* manager = new QNetworkAccessManager(this);
    QNetworkRequest request(QUrl(UserDefaults::standard().stringForKey(QStringLiteral("SupportAddress"))));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/zip"));
    QNetworkReply* reply = manager->post(request, file.readAll());
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            zqShowErrorAlert(lc(QStringLiteral("support.sendFailed")) + QStringLiteral(" ") + reply->errorString());
            return;
        }
        QMessageBox::information(this, lc(QStringLiteral("support.formTitle")), lc(QStringLiteral("support.feedback")));
        accept();
    });
}

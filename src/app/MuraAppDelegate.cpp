#include "app/MuraAppDelegate.h"

#include "app/BundleInfo.h"
#include "app/FrameworkServices.h"
#include "app/MuraManager.h"
#include "app/SupportFormWindow.h"

#include "foundation/Localization.h"
#include "foundation/MuraLogger.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <QUuid>

#include <cstdlib>

MuraAppDelegate::MuraAppDelegate(const QString& crashReporterDSN, const QString& crashReporterURL)
{
    MuraManager& manager = MuraManager::sharedManager();
    manager.configure(crashReporterDSN, crashReporterURL, nullptr);
    manager.setSupportFormOpener([this] { doShowSupportFormAfterCrash(); });
    manager.setConsentAsker([](const QString& message, std::function<void(bool, bool)> answer) {
        const bool beta = BundleInfo::main().isBeta();
        QMessageBox box(QMessageBox::Critical, lc(QStringLiteral("support.titleError")), message);
        QPushButton* comment = box.addButton(lc(beta ? QStringLiteral("support.buttonOkWithCommentBeta")
                                                     : QStringLiteral("support.buttonOkWithComment")),
                                             QMessageBox::AcceptRole);
        QPushButton* ok =
            beta ? nullptr : box.addButton(lc(QStringLiteral("support.buttonOk")), QMessageBox::AcceptRole);
        box.addButton(lc(QStringLiteral("Cancel")), QMessageBox::RejectRole);
        box.exec();
        const bool withComment = box.clickedButton() == comment;
        answer(withComment || (ok && box.clickedButton() == ok), withComment);
    });
}

MuraAppDelegate::~MuraAppDelegate()
{
    MuraManager::sharedManager().setSupportFormOpener({});
    delete m_supportWindow.data();
}

void MuraAppDelegate::showSupportForm()
{
    const SupportForm::Context context = supportContext.value_or(SupportForm::Context{});
    supportContext.reset();
    SupportForm::Content content = SupportForm::prepare(context, BundleInfo::main().isBeta(), supportDocumentPaths,
                                                        [this](QVariantMap& info) { helpdeckModifyInfo(info); });
    SupportFormWindow::Attachers attachers;
    if (!supportDocumentPaths.isEmpty())
        attachers.documents = [this] {
            for (const QString& path : std::as_const(supportDocumentPaths))
                if (auto attachment = SupportForm::fileAttachment(path); attachment && m_supportWindow)
                    m_supportWindow->addAttachment(*attachment);
        };
    attachers.library = [this] { return SupportForm::libraryLog(currentLibraryPath()); };
    delete m_supportWindow.data();
    m_supportWindow = new SupportFormWindow(std::move(content), std::move(attachers));
    m_supportWindow->setAttribute(Qt::WA_DeleteOnClose);
    m_supportWindow->show();
    m_supportWindow->raise();
}

void MuraAppDelegate::doShowSupportFormAfterCrash()
{
    SupportForm::Context context;
    context.body = lc(QStringLiteral("support.feedbackError"));
    context.subjectTypes = {QString::fromLatin1(SupportForm::kProblemSubject)};
    context.attachLogs = true;
    supportContext = context;
    showSupportForm();
}

void MuraAppDelegate::handleSupportURL(const QString& threadId)
{
    if (!threadId.isEmpty()) {
        SupportForm::Context context;
        context.threadId = threadId;
        context.body = lc(QStringLiteral("support.feedbackSupportUrl"));
        context.attachLogs = true;
        context.attachPrefs = true;
        supportContext = context;
    }
    showSupportForm();
}

void MuraAppDelegate::doOpenBugReport()
{
    MuraManager::sharedManager().setGithubName(githubProjectName());
    if (auto url = MuraManager::sharedManager().urlBugReport())
        QDesktopServices::openUrl(*url);
}

void MuraAppDelegate::doOpenFeatureRequest()
{
    MuraManager::sharedManager().setGithubName(githubProjectName());
    QDesktopServices::openUrl(MuraManager::sharedManager().urlFeatureRequest());
}

void MuraAppDelegate::doOpenLogFile()
{
    const QString log = FrameworkServices::currentLogFile();
    if (!QFileInfo::exists(log))
        return;
    // The file manager selects the file; without one the folder opens.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(log).toString()} << QString();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    if (reply.type() == QDBusMessage::ErrorMessage)
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(log).absolutePath()));
}

void MuraAppDelegate::doError()
{
    MuraLogger::error(QStringLiteral("This is a test error: ")
                      + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
}

void MuraAppDelegate::doCrash()
{
    MuraLogger::error(QStringLiteral("Crash test"));
    std::abort();
}

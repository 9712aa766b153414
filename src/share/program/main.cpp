// The share program: other programs (file managers, browsers, mail programs) start it with the
// files and web addresses to send to Papyrant. It shows the compose window and, on Send, writes an
// import package and hands it to Papyrant, which imports it into its library. It opens no library
// itself and links nothing of the application.
//
// Exit status: 0 when the package reached Papyrant, 1 when the user cancelled, 2 when the package
// could not be made or handed over, 3 when it reached Papyrant without some of the items (a file
// that could not be read; the program names them), 64 for a command line it cannot read.

#include "share/ShareComposeWindow.h"
#include "share/ShareOutcome.h"
#include "share/SharePlatform.h"
#include "share/ShareRequest.h"
#include "share/ShareTypes.h"
#include "share/ShareViewController.h"

#include "foundation/Localization.h"
#include "foundation/Translations.h"
#include "foundation/UserDefaults.h"
#include "foundation/ZqLog.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QTextStream>

namespace {

// The request of this run: the command line's items; its end ends the program.
class CommandLineRequest : public ShareRequest
{
public:
    explicit CommandLineRequest(QList<ShareAttachment> attachments) : m_attachments(std::move(attachments)) {}

    QList<std::shared_ptr<ShareInputItem>> inputItems() const override
    {
        auto item = std::make_shared<ShareExtensionItem>();
        item->attachments = m_attachments;
        return {item};
    }
    void completeRequest(std::function<void(bool)> done) override
    {
        done(false);
        const ShareOutcome outcome = controller ? ShareOutcome::of(*controller) : ShareOutcome();
        if (!outcome.message.isEmpty()) {
            QTextStream(stderr) << "papyrant-share: " << outcome.message << Qt::endl;
            QMessageBox::warning(window, QStringLiteral("Papyrant"), outcome.message);
        }
        QApplication::exit(outcome.status);
    }
    void cancelRequest(const ShareError&) override { QApplication::exit(1); }

    ShareViewController* controller = nullptr;
    QWidget* window = nullptr;

private:
    QList<ShareAttachment> m_attachments;
};

// Arguments are file paths, file URLs and web addresses, as desktop entries pass them (%U).
std::optional<QList<ShareAttachment>> attachmentsFrom(const QStringList& arguments, QString* unreadable)
{
    QList<ShareAttachment> attachments;
    for (const QString& argument : arguments) {
        QUrl location;
        if (argument.contains(QStringLiteral("://"))) {
            location = QUrl(argument, QUrl::StrictMode);
            const QString scheme = location.scheme();
            if (!location.isValid()
                || !(location.isLocalFile() || scheme == QLatin1String("http") || scheme == QLatin1String("https"))) {
                *unreadable = argument;
                return std::nullopt;
            }
        } else {
            location = QUrl::fromLocalFile(QFileInfo(argument).absoluteFilePath());
        }
        attachments << ShareAttachment{ShareTypes::identifiersForLocation(location), location};
    }
    return attachments;
}

void nameToTheLogger(const QString& processName)
{
    ZqLogPlatform platform;
    platform.bundleIdentifier = QStringLiteral("de.quenby.Papyrant.ShareExtension");
    platform.processName = processName;
    platform.infoDictionary.insert(QStringLiteral("CFBundleExecutable"), processName);
    platform.groupContainer = zqUserStateFolder() + QStringLiteral("/papyrant");
    platform.userLogsFolder = zqUserStateFolder();
    platform.boolDefault = [](const QString& key) { return UserDefaults::standard().boolForKey(key); };
    ZqLog::setPlatform(std::move(platform));
    ZqLog::resetSharedObject();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("papyrant"));
    QCoreApplication::setApplicationName(QStringLiteral("papyrant-share"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Papyrant"));
    QGuiApplication::setDesktopFileName(QStringLiteral("de.quenby.Papyrant.ShareExtension"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("de.quenby.Papyrant")));
    // The main program's texts in the user's language.
    Translations::install(app);

    QStringList arguments = QApplication::arguments().mid(1);
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        QTextStream(stdout) << lc(QStringLiteral("Usage: papyrant-share [FILE|URL]…")) << u'\n'
                            << lc(QStringLiteral("Sends files and web addresses to Papyrant, with a note.")) << u'\n';
        return 0;
    }
    if (!arguments.isEmpty() && arguments.first() == QLatin1String("--"))
        arguments.removeFirst();
    QString unreadable;
    const auto attachments = attachmentsFrom(arguments, &unreadable);
    if (!attachments) {
        QTextStream(stderr)
            << "papyrant-share: "
            << lc(QStringLiteral("neither a file nor a web address: %@")).replace(QStringLiteral("%@"), unreadable)
            << Qt::endl;
        return 64;
    }
    nameToTheLogger(QFileInfo(QString::fromLocal8Bit(argv[0])).fileName());

    SharePlatform platform;
    CommandLineRequest request(*attachments);
    auto controller = std::make_shared<ShareViewController>(&request, platform);
    ShareComposeWindow window(controller, *attachments);
    request.controller = controller.get();
    request.window = &window;
    window.show();
    return QApplication::exec();
}

#include "share/ShareComposeWindow.h"
#include "share/ShareOutcome.h"
#include "share/ShareViewController.h"

#include "foundation/Translations.h"

#include "support/MainLoop.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

// Replaces only the lookup of the main program and the opening. The temporary folder, the loading
// and the copying stay those of SharePlatform, so the tests remove the folders they leave behind.
class Platform : public SharePlatform
{
public:
    // The answer is the same for whatever identifier is asked; only `installed` decides it.
    std::optional<QString> applicationFor(const QString&) override
    {
        return installed ? std::optional(QStringLiteral("papyrant.desktop")) : std::nullopt;
    }
    // Reports success at once, before open() returns; an empty optional means no error.
    void open(const QList<QUrl>& locations, const QString&,
              std::function<void(const std::optional<QString>&)> done) override
    {
        opened << locations;
        done(std::nullopt);
    }
    QList<QUrl> opened;
    bool installed = true;
};

// Counts how the share ended. A test that sends twice can thus wait for 1 and then for 2.
class Request : public ShareRequest
{
public:
    QList<std::shared_ptr<ShareInputItem>> items;
    int completed = 0;
    int cancelled = 0;
    QList<std::shared_ptr<ShareInputItem>> inputItems() const override { return items; }
    // The count is raised before the callback runs, so code reached from it already sees the new
    // value.
    void completeRequest(std::function<void(bool)> done) override
    {
        ++completed;
        done(false);
    }
    void cancelRequest(const ShareError&) override { ++cancelled; }
};

} // namespace

// One file and one web address are shared, because they take different ways into the package: the
// file is copied into "Files", the address is only written to Info.plist.
TEST(ShareComposeWindowTest, TheTypedNoteGoesIntoThePackage)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("Rechnung-4711.pdf"));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4\n");
    f.close();
    const QList<ShareAttachment> shared{
        {{QStringLiteral("com.adobe.pdf")}, QUrl::fromLocalFile(pdf)},
        {{QStringLiteral("public.url")}, QUrl(QStringLiteral("https://shop.example/bon/17"))}};
    auto item = std::make_shared<ShareExtensionItem>();
    item->attachments = shared;
    Request request;
    request.items = {item};
    Platform platform;
    auto controller = std::make_shared<ShareViewController>(&request, platform);
    ShareComposeWindow window(controller, shared);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Papyrant"));
    EXPECT_TRUE(window.sendButton()->isEnabled());
    QTest::keyClicks(window.noteField(), QStringLiteral("Quartal 2, "));
    window.noteField()->insertPlainText(QStringLiteral("Büro")); // the test's keyboard types ASCII only
    const QString shots = QStringLiteral(PAPYRANT_BINARY_DIR "/screenshots");
    QDir().mkpath(shots);
    window.grab().save(shots + QStringLiteral("/share-compose-window.png"));

    QTest::mouseClick(window.sendButton(), Qt::LeftButton);
    // The click only starts the sending; the package may be read once the request is completed.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return request.completed == 1; }));
    // The button stays disabled after sending, so the same share cannot be sent a second time by a
    // click.
    EXPECT_FALSE(window.sendButton()->isEnabled());
    QFile info(controller->packageFolder() + QStringLiteral("/Info.plist"));
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    const QByteArray xml = info.readAll();
    EXPECT_TRUE(xml.contains("<string>Quartal 2, Büro</string>")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("<string>https://shop.example/bon/17</string>"));
    EXPECT_TRUE(QFile::exists(controller->packageFolder() + QStringLiteral("/Files/Rechnung-4711.pdf")));
    EXPECT_EQ(platform.opened.size(), 1);
    // Once sent, closing the window cancels nothing.
    window.reject();
    EXPECT_EQ(request.cancelled, 0);
    // The package lies inside a temporary folder made for it, so its parent is removed, not just
    // the package.
    QDir(QFileInfo(controller->packageFolder()).path()).removeRecursively();
}

// Nothing is shared here, as cancelling must work without any item.
TEST(ShareComposeWindowTest, EscapeCancels)
{
    Request request;
    Platform platform;
    auto controller = std::make_shared<ShareViewController>(&request, platform);
    ShareComposeWindow window(controller, {});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(request.cancelled, 1);
    EXPECT_EQ(request.completed, 0);
    // An empty path shows that no package was begun.
    EXPECT_TRUE(controller->packageFolder().isEmpty());
}

// The program loads the main program's translations at its start: in a German session the window
// and what it tells after a Send are German.
TEST(ShareComposeWindowTest, InAGermanSessionTheWindowAndItsMessagesAreGerman)
{
    // A default-constructed QLocale copies the current default, so it has to be made before
    // setDefault() below.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // German is the default locale by now, and the window is made only afterwards, so its texts
    // are looked up with the translations in place.
    Translations::install(*QCoreApplication::instance());
    // "Beleg.pdf" is named in this folder but never written, which makes its load fail later on.
    QTemporaryDir dir;
    const QList<ShareAttachment> shared{
        {{QStringLiteral("com.adobe.pdf")}, QUrl::fromLocalFile(dir.filePath(QStringLiteral("Beleg.pdf")))}};
    auto item = std::make_shared<ShareExtensionItem>();
    item->attachments = shared;
    Request request;
    request.items = {item};
    Platform platform;
    auto controller = std::make_shared<ShareViewController>(&request, platform);
    ShareComposeWindow window(controller, shared);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Papyrant"));
    EXPECT_EQ(window.noteField()->placeholderText(), QStringLiteral("Notiz für die importierten Dokumente"));
    EXPECT_EQ(window.sendButton()->text(), QStringLiteral("&Senden"));
    auto* buttons = window.findChild<QDialogButtonBox*>();
    ASSERT_TRUE(buttons);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Abbrechen"));
    const QString shots = QStringLiteral(PAPYRANT_BINARY_DIR "/screenshots");
    QDir().mkpath(shots);
    window.grab().save(shots + QStringLiteral("/share-compose-window-de.png"));

    // The file is gone by the time Send reads it: the rest goes, and the message names it.
    QTest::mouseClick(window.sendButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return request.completed == 1; }));
    const ShareOutcome partly = ShareOutcome::of(*controller);
    EXPECT_EQ(partly.status, ShareOutcome::PartlySent);
    EXPECT_EQ(partly.message, QStringLiteral("Diese Einträge wurden nicht an Papyrant gesendet:\n\n"
                                             "Die Datei „Beleg.pdf“ konnte nicht geöffnet werden."));
    // Removed before the next send, after which packageFolder() names another folder.
    QDir(QFileInfo(controller->packageFolder()).path()).removeRecursively();

    // Without the main program nothing is handed over.
    platform.installed = false;
    // The controller is used again without the window, whose button is disabled by now; the
    // request's count therefore goes from 1 to 2.
    controller->sendToTabrino({}, QString());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return request.completed == 2; }));
    const ShareOutcome failed = ShareOutcome::of(*controller);
    EXPECT_EQ(failed.status, ShareOutcome::NotHandedOver);
    EXPECT_TRUE(failed.message.startsWith(QStringLiteral("Die Dokumente konnten nicht an Papyrant gesendet werden.\n\n"
                                                         "Papyrant ist für diesen Benutzer nicht installiert")))
        << failed.message.toStdString();
    QDir(QFileInfo(controller->packageFolder()).path()).removeRecursively();

    // Deleting a QTranslator also takes it out of the application, so later tests in this process
    // get the untranslated texts again.
    qDeleteAll(QCoreApplication::instance()->findChildren<QTranslator*>());
    QLocale::setDefault(before);
}

#include "share/ShareComposeWindow.h"
#include "share/ShareViewController.h"

#include "support/MainLoop.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class Platform : public SharePlatform
{
public:
    std::optional<QString> applicationFor(const QString&) override { return QStringLiteral("papyrant.desktop"); }
    void open(const QList<QUrl>& locations, const QString&,
              std::function<void(const std::optional<QString>&)> done) override
    {
        opened << locations;
        done(std::nullopt);
    }
    QList<QUrl> opened;
};

class Request : public ShareRequest
{
public:
    QList<std::shared_ptr<ShareInputItem>> items;
    int completed = 0;
    int cancelled = 0;
    QList<std::shared_ptr<ShareInputItem>> inputItems() const override { return items; }
    void completeRequest(std::function<void(bool)> done) override
    {
        ++completed;
        done(false);
    }
    void cancelRequest(const ShareError&) override { ++cancelled; }
};

} // namespace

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
    ASSERT_TRUE(testsupport::pumpUntil([&] { return request.completed == 1; }));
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
    QDir(QFileInfo(controller->packageFolder()).path()).removeRecursively();
}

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
    EXPECT_TRUE(controller->packageFolder().isEmpty());
}

// The end-of-batch notification through the desktop's notification service, against a stand-in
// service on a bus of the test's own: what is sent, and a click on it showing its document.
#include "import/DesktopNotifier.h"

#include "foundation/NotificationCenter.h"
#include "foundation/Notifications.h"

#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// The notification service as the desktop offers it: takes notifications, numbers them, and
// tells of clicks and closes as the desktop's signals.
class FakeNotifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call
    {
        QString app;
        QString title;
        QString body;
        QStringList actions;
        QVariantMap hints;
    };
    explicit FakeNotifications(QDBusConnection bus) : m_bus(std::move(bus)) {}

    void emitSignal(const QString& name, const QVariantList& arguments)
    {
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kService, name);
        signal.setArguments(arguments);
        m_bus.send(signal);
    }

    QList<Call> calls;

public slots:
    uint Notify(const QString& app, uint /*replaces*/, const QString& /*icon*/, const QString& title,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int /*timeout*/)
    {
        calls.append({app, title, body, actions, hints});
        return static_cast<uint>(calls.size()) + 40;
    }

private:
    QDBusConnection m_bus;
};

class DesktopNotifierTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            GTEST_SKIP() << "no dbus-daemon";
        m_daemon.start(daemon,
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        ASSERT_TRUE(m_daemon.waitForStarted());
        ASSERT_TRUE(testsupport::pumpUntil([&] { return m_daemon.canReadLine(); }));
        address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        serviceBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address, QStringLiteral("notifications-service")));
        clientBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address, QStringLiteral("notifications-client")));
        ASSERT_TRUE(serviceBus->isConnected());
        ASSERT_TRUE(clientBus->isConnected());
        token = NotificationCenter::defaultCenter().addObserver(
            NOTIFICATION_shouldSelectDocumentByUID, nullptr,
            [this](const Notification& n) { selected.append(n.value.toString()); });
    }

    // The stand-in service, on the bus under the desktop's name.
    std::unique_ptr<FakeNotifications> offerService()
    {
        auto service = std::make_unique<FakeNotifications>(*serviceBus);
        EXPECT_TRUE(serviceBus->registerObject(kPath, service.get(), QDBusConnection::ExportAllSlots));
        EXPECT_TRUE(serviceBus->registerService(kService));
        return service;
    }

    void TearDown() override
    {
        if (token)
            NotificationCenter::defaultCenter().removeObserver(token);
        serviceBus.reset();
        clientBus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("notifications-service"));
        QDBusConnection::disconnectFromBus(QStringLiteral("notifications-client"));
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.kill();
            m_daemon.waitForFinished();
        }
    }

    QString address;
    std::unique_ptr<QDBusConnection> serviceBus;
    std::unique_ptr<QDBusConnection> clientBus;
    QStringList selected;
    int token = 0;

private:
    QProcess m_daemon;
};

} // namespace

// What a batch's notification carries; a click on one with a document selects that document, a
// click on another program's notification or on one without a document selects nothing; the
// thumbnail goes once the desktop has closed the notification.
TEST_F(DesktopNotifierTest, SendsTheNotificationAndAClickShowsItsDocument)
{
    auto service = offerService();
    DesktopNotifier notifier(*clientBus);
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("receipt.png"));
    QFile file(image);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("png");
    file.close();

    notifier.deliver({QStringLiteral("Stadtwerke"), QStringLiteral("01.03.2024: 119,00 €"),
                      QStringLiteral("From tracker: Scans"), QStringLiteral("doc-1"), image});
    notifier.deliver({QStringLiteral("3 receipts imported"), {}, {}, {}, {}});
    ASSERT_TRUE(testsupport::pumpUntil([&] { return service->calls.size() == 2; }));
    const FakeNotifications::Call& one = service->calls[0];
    EXPECT_FALSE(one.app.isEmpty());
    EXPECT_EQ(one.title, QStringLiteral("Stadtwerke"));
    EXPECT_EQ(one.body, QStringLiteral("01.03.2024: 119,00 €\nFrom tracker: Scans"));
    EXPECT_EQ(one.actions, (QStringList{QStringLiteral("default"), QString()}));
    EXPECT_EQ(one.hints.value(QStringLiteral("image-path")).toString(), image);
    const FakeNotifications::Call& many = service->calls[1];
    EXPECT_EQ(many.title, QStringLiteral("3 receipts imported"));
    EXPECT_TRUE(many.body.isEmpty());
    EXPECT_TRUE(many.actions.isEmpty());
    EXPECT_FALSE(many.hints.contains(QStringLiteral("image-path")));
    testsupport::pumpFor(50); // the answers with the numbers 41 and 42 come back

    service->emitSignal(QStringLiteral("ActionInvoked"), {7u, QStringLiteral("default")}); // not ours
    service->emitSignal(QStringLiteral("ActionInvoked"), {42u, QStringLiteral("default")});
    service->emitSignal(QStringLiteral("ActionInvoked"), {41u, QStringLiteral("default")});
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !selected.isEmpty(); }));
    testsupport::pumpFor(50);
    EXPECT_EQ(selected, QStringList{QStringLiteral("doc-1")});

    EXPECT_TRUE(QFileInfo::exists(image));
    service->emitSignal(QStringLiteral("NotificationClosed"), {41u, 2u});
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !QFileInfo::exists(image); }));
    // Closed, a later click on it shows nothing.
    service->emitSignal(QStringLiteral("ActionInvoked"), {41u, QStringLiteral("default")});
    testsupport::pumpFor(50);
    EXPECT_EQ(selected.size(), 1);
}

// Without the desktop's service the notification is dropped, with its thumbnail, and the caller
// does not wait for it.
TEST_F(DesktopNotifierTest, WithoutTheServiceNothingIsShownAndTheThumbnailGoes)
{
    DesktopNotifier notifier(*clientBus);
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("receipt.png"));
    QFile file(image);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    notifier.deliver({QStringLiteral("Stadtwerke"), {}, {}, QStringLiteral("doc-1"), image});
    EXPECT_TRUE(QFileInfo::exists(image));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !QFileInfo::exists(image); }));
    EXPECT_TRUE(selected.isEmpty());

    DesktopNotifier unconnected(QDBusConnection(QStringLiteral("no-such-bus")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    unconnected.deliver({QStringLiteral("Stadtwerke"), {}, {}, QStringLiteral("doc-1"), image});
    EXPECT_FALSE(QFileInfo::exists(image));
}

#include "DesktopNotifierTest.moc"

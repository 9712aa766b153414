#include "foundation/ZqNotificationObserver.h"
#include "foundation/NotificationCenter.h"
#include "foundation/OperationQueue.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <thread>

namespace {
const QString kFirst = QStringLiteral("NOTIFICATION_observerFirst");
const QString kSecond = QStringLiteral("NOTIFICATION_observerSecond");
} // namespace

TEST(ZqNotificationObserver, removeTakesAllRegistrationsAwayOnce)
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    const int before = center.observerCount();
    int calls = 0;
    ZqNotificationObserver observer;
    observer.add(kFirst, nullptr, [&](const Notification&) { ++calls; });
    observer.add(kSecond, nullptr, [&](const Notification&) { ++calls; });
    center.post(kFirst);
    center.post(kSecond);
    EXPECT_EQ(calls, 2);

    observer.remove();
    EXPECT_EQ(observer.count(), 0);
    EXPECT_EQ(center.observerCount(), before);

    // A second remove touches nothing, also not registrations made by others since.
    int others = 0;
    const int token = center.addObserver(kFirst, nullptr, [&](const Notification&) { ++others; });
    observer.remove();
    center.post(kFirst);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(others, 1);
    center.removeObserver(token);
}

TEST(ZqNotificationObserver, destroyingTheObserverRemovesItsRegistrations)
{
    int calls = 0;
    {
        ZqNotificationObserver observer;
        observer.add(kFirst, nullptr, [&](const Notification&) { ++calls; });
    }
    NotificationCenter::defaultCenter().post(kFirst);
    EXPECT_EQ(calls, 0);
}

TEST(ZqNotificationObserver, deliversOnTheGivenQueue)
{
    OperationQueue queue(QStringLiteral("observer"));
    ZqNotificationObserver observer;
    std::atomic<OperationQueue*> deliveredOn{nullptr};
    QVariant value;
    observer.add(kFirst, &queue, [&](const Notification& n) {
        value = n.value;
        deliveredOn = OperationQueue::currentQueue();
    });
    std::atomic<bool> onMain{false};
    observer.add(kSecond, OperationQueue::mainQueue(),
                 [&](const Notification&) { onMain = QThread::currentThread() == qApp->thread(); });

    NotificationCenter::defaultCenter().postValue(kFirst, QStringLiteral("uid"));
    std::thread([] { NotificationCenter::defaultCenter().post(kSecond); }).join();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(deliveredOn.load(), &queue);
    EXPECT_EQ(value.toString(), QStringLiteral("uid"));
    EXPECT_TRUE(testsupport::pumpUntil([&] { return onMain.load(); }));
}

TEST(ZqNotificationObserver, aPostOnTheObservingQueueIsDeliveredAtOnce)
{
    ZqNotificationObserver observer;
    int calls = 0;
    observer.add(kFirst, OperationQueue::mainQueue(), [&](const Notification&) { ++calls; });
    NotificationCenter::defaultCenter().post(kFirst); // on the main thread
    EXPECT_EQ(calls, 1);
}

#include "foundation/NotificationCenter.h"
#include "foundation/MainThread.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <thread>
#include <vector>

namespace {
const QString kName = QStringLiteral("NOTIFICATION_test");
const QString kOther = QStringLiteral("NOTIFICATION_other");
} // namespace

TEST(NotificationCenter, observersMatchByNameAndSender)
{
    NotificationCenter center;
    int senderA = 0;
    int senderB = 0;
    struct Row
    {
        const char* why;
        QString name;
        const void* object;
        int expected; // of the three posts below
    };
    const std::vector<Row> rows = {
        {"name, any sender", kName, nullptr, 2},
        {"name and sender A", kName, &senderA, 1},
        {"other name", kOther, nullptr, 1},
        {"every name, sender B", QString(), &senderB, 1},
        {"every name, any sender", QString(), nullptr, 3},
    };
    std::vector<int> calls(rows.size(), 0);
    for (size_t i = 0; i < rows.size(); ++i)
        center.addObserver(rows[i].name, rows[i].object, [&calls, i](const Notification&) { ++calls[i]; });

    center.post(kName, &senderA);
    center.post(kName, &senderB);
    center.post(kOther);
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(calls[i], rows[i].expected) << rows[i].why;
}

TEST(NotificationCenter, deliversNameSenderUserInfoAndValue)
{
    NotificationCenter center;
    int sender = 0;
    std::vector<Notification> seen;
    center.addObserver(kName, nullptr, [&](const Notification& n) { seen.push_back(n); });
    center.post(kName, &sender, {{QStringLiteral("k"), 1}});
    center.postValue(kName, QStringLiteral("uid-1"));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].name, kName);
    EXPECT_EQ(seen[0].object, &sender);
    EXPECT_EQ(seen[0].userInfo.value(QStringLiteral("k")).toInt(), 1);
    EXPECT_EQ(seen[1].value.toString(), QStringLiteral("uid-1"));
    EXPECT_EQ(seen[1].object, nullptr);
}

TEST(NotificationCenter, removedObserversAreNotCalledEvenDuringAPost)
{
    NotificationCenter center;
    int first = 0;
    int second = 0;
    int secondToken = 0;
    const int firstToken = center.addObserver(kName, nullptr, [&](const Notification&) {
        ++first;
        center.removeObserver(secondToken); // removed by an earlier observer of the same post
    });
    secondToken = center.addObserver(kName, nullptr, [&](const Notification&) { ++second; });
    EXPECT_NE(firstToken, 0);
    EXPECT_NE(firstToken, secondToken);

    center.post(kName);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);

    center.removeObserver(firstToken);
    center.removeObserver(firstToken); // unknown now: ignored
    center.removeObserver(0);
    center.post(kName);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(center.observerCount(), 0);
}

TEST(NotificationCenter, blocksMayObserveAndPostAgain)
{
    NotificationCenter center;
    int nested = 0;
    center.addObserver(kName, nullptr, [&](const Notification&) {
        center.addObserver(kOther, nullptr, [&](const Notification&) { ++nested; });
        center.post(kOther);
    });
    center.post(kName);
    EXPECT_EQ(nested, 1);
}

TEST(NotificationCenter, postRunsOnThePostingThreadAndPostOnMainOnTheMainThread)
{
    NotificationCenter center;
    std::vector<QThread*> threads;
    center.addObserver(kName, nullptr, [&](const Notification&) { threads.push_back(QThread::currentThread()); });

    QThread* worker = nullptr;
    std::thread([&] {
        worker = QThread::currentThread();
        center.post(kName);
        center.postOnMain(kName);
    }).join();
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_EQ(threads[0], worker);

    EXPECT_TRUE(testsupport::pumpUntil([&] { return threads.size() == 2; }));
    EXPECT_EQ(threads[1], QThread::currentThread());

    // Asynchronous also when posted from the main thread.
    center.postValueOnMain(kName, 1);
    EXPECT_EQ(threads.size(), 2u);
    EXPECT_TRUE(testsupport::pumpUntil([&] { return threads.size() == 3; }));
}

TEST(NotificationCenter, concurrentPostsAndRegistrations)
{
    NotificationCenter center;
    std::atomic<int> received{0};
    center.addObserver(kName, nullptr, [&](const Notification&) { ++received; });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                const int token = center.addObserver(kOther, nullptr, [](const Notification&) {});
                center.post(kName);
                center.removeObserver(token);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(received.load(), 2000);
    EXPECT_EQ(center.observerCount(), 1);
}

TEST(NotificationCenter, defaultCenterIsOneInstance)
{
    EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
}

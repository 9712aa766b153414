#include "foundation/ZQAsyncBlockOperation.h"
#include "foundation/MainThread.h"
#include "foundation/OperationQueue.h"
#include "support/LogCapture.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

TEST(ZQAsyncBlockOperation, aSerialQueueRunsAsynchronousBlocksOneAfterAnother)
{
    OperationQueue queue(QStringLiteral("import"));
    std::vector<QString> events; // touched on the main thread only
    for (int i = 1; i <= 3; ++i) {
        queue.addOperation(std::make_shared<ZQAsyncBlockOperation>([&events, i](std::function<void()> done) {
            // The block returns at once; its work finishes later on the main loop.
            zqRunOnMainAsync([&events, i] { events.push_back(QStringLiteral("start %1").arg(i)); });
            zqRunOnMainAsync([&events, i, done] {
                events.push_back(QStringLiteral("end %1").arg(i));
                done();
            });
        }));
    }
    EXPECT_TRUE(testsupport::pumpUntil([&] { return queue.operationCount() == 0; }));
    const std::vector<QString> expected = {QStringLiteral("start 1"), QStringLiteral("end 1"),
                                           QStringLiteral("start 2"), QStringLiteral("end 2"),
                                           QStringLiteral("start 3"), QStringLiteral("end 3")};
    EXPECT_EQ(events, expected);
}

TEST(ZQAsyncBlockOperation, staysExecutingUntilDoneIsCalled)
{
    OperationQueue queue(QStringLiteral("waiting"));
    std::function<void()> finish;
    std::atomic<bool> handedOver{false};
    auto operation = std::make_shared<ZQAsyncBlockOperation>([&](std::function<void()> done) {
        zqRunOnMainAsync([&, done] {
            finish = done;
            handedOver = true;
        });
    });
    queue.addOperation(operation);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return handedOver.load(); }));
    testsupport::pumpFor(30);
    EXPECT_TRUE(operation->isExecuting());
    EXPECT_FALSE(operation->isFinished());

    finish();
    finish(); // a second call does no harm
    operation->waitUntilFinished();
    EXPECT_TRUE(operation->isFinished());
}

TEST(ZQAsyncBlockOperation, aThrowingBlockIsLoggedAndFinishes)
{
    testsupport::LogCapture log;
    OperationQueue queue(QStringLiteral("throwing"));
    auto operation =
        std::make_shared<ZQAsyncBlockOperation>([](std::function<void()>) { throw std::runtime_error("bad"); });
    queue.addOperation(operation);
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(operation->isFinished());
    EXPECT_TRUE(log.contains(QStringLiteral("bad"), MuraLog::Error));
}

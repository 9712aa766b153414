/*
 * Runs page recognition as tasks on an executor and checks what a waiter gets when the recogniser
 * answers twice, never answers, hangs, or works beside others. Each test starts its tasks on a
 * pool of its own, waits with a time limit, and reads an outcome made of an optional page, an
 * optional error and a timeout flag. Stub recognisers provoke the odd cases; the last test reads
 * drawn pages with the real engine.
 */
#include "OcrTestMain.h"
#include "ScanImages.h"

#include "foundation/Executor.h"
#include "import/ocr/RecognitionTask.h"

#include <gtest/gtest.h>

#include <future>

using namespace std::chrono_literals;

namespace {

SmartFoundPage pageWithWord(const QString& word)
{
    SmartFoundPage page(SmartFoundSize(100, 100));
    page.items = QList<SmartFoundItem>{SmartFoundItem(word, SmartFoundBox(QRectF(1, 2, 3, 4), false))};
    return page;
}

QString firstWord(const SmartFoundPage& page)
{
    // A page without a list and one with an empty list both give an empty text, so a missing word
    // fails the comparison instead of dereferencing nothing.
    if (!page.items || page.items->isEmpty())
        return {};
    return page.items->first().text.value_or(QString());
}

// Answers twice: first with a page, then, as the platform's recogniser may, with an error.
class TwiceAnsweringRecognizer : public PageRecognizer
{
public:
    bool perform(const Image&, const zqVisionOCR::Completion& completion, const std::atomic<bool>*) override
    {
        // Both calls happen inside perform, so the task has two answers before it can see perform
        // return. If the later one won, the outcome would carry the error and lose the page.
        completion(pageWithWord(QStringLiteral("first")), std::nullopt);
        completion(std::nullopt, zqVisionOCR::engineError(zqVisionOCR::RecognitionFailed));
        return true;
    }
};

// Returns without ever calling its completion.
class SilentRecognizer : public PageRecognizer
{
public:
    // The true here claims success, so the missing answer can be noticed only from perform having
    // returned.
    bool perform(const Image&, const zqVisionOCR::Completion&, const std::atomic<bool>*) override { return true; }
};

// Does not return until the test lets it; remembers whether it was told to stop.
class HangingRecognizer : public PageRecognizer
{
public:
    // A promise hands out its future once, so one instance serves a single perform, and the pool's
    // thread stays blocked until the test sets the value.
    std::promise<void> release;
    std::atomic<bool> sawCancel{false};
    bool perform(const Image&, const zqVisionOCR::Completion& completion, const std::atomic<bool>* cancel) override
    {
        release.get_future().wait();
        // Read only after the release, which the test gives once its wait has run out, so a stop
        // request made at the time limit is already visible.
        sawCancel = cancel && cancel->load();
        completion(pageWithWord(QStringLiteral("late")), std::nullopt);
        return true;
    }
};

} // namespace

TEST(OcrRecognitionTaskTest, OnlyTheFirstAnswerOfACompletionCalledTwiceCounts)
{
    Executor pool(QStringLiteral("pages"));
    auto task = RecognitionTask::start(Image::fromPixels(QImage(10, 10, QImage::Format_RGB32)),
                                       std::make_shared<TwiceAnsweringRecognizer>(), &pool);
    const RecognitionTask::Outcome outcome = task->wait(60s);
    ASSERT_TRUE(outcome.page.has_value());
    EXPECT_EQ(firstWord(*outcome.page), QStringLiteral("first"));
    EXPECT_FALSE(outcome.error.has_value());
    EXPECT_FALSE(outcome.timedOut);
}

TEST(OcrRecognitionTaskTest, ARecognizerThatNeverAnswersEndsTheWaitAtOnce)
{
    Executor pool(QStringLiteral("pages"));
    auto task = RecognitionTask::start(Image::fromPixels(QImage(10, 10, QImage::Format_RGB32)),
                                       std::make_shared<SilentRecognizer>(), &pool);
    // A wait of ten minutes would fail the test's own time limit: the answer comes when perform returns.
    const RecognitionTask::Outcome outcome = task->wait(600s);
    EXPECT_FALSE(outcome.page.has_value());
    ASSERT_TRUE(outcome.error.has_value());
    EXPECT_EQ(outcome.error->code, zqVisionOCR::NoAnswer);
    EXPECT_FALSE(outcome.timedOut);
}

TEST(OcrRecognitionTaskTest, AHangingRecognitionEndsTheWaitAtItsTimeLimitAndIsToldToStop)
{
    Executor pool(QStringLiteral("pages"));
    auto recognizer = std::make_shared<HangingRecognizer>();
    auto task = RecognitionTask::start(Image::fromPixels(QImage(10, 10, QImage::Format_RGB32)), recognizer, &pool);
    // The limit passes while perform is still blocked on the pool's thread, so this outcome is
    // made without any help from the recogniser.
    const RecognitionTask::Outcome outcome = task->wait(50ms);
    EXPECT_TRUE(outcome.timedOut);
    EXPECT_FALSE(outcome.page.has_value());
    ASSERT_TRUE(outcome.error.has_value());
    EXPECT_EQ(outcome.error->code, zqVisionOCR::TookTooLong);
    // Its late answer is dropped, and the task outlives the waiter safely.
    task.reset();
    // The release has to come before waitForDone, which would otherwise wait for a perform that
    // cannot return. The test's own pointer keeps the recogniser alive for the check of sawCancel.
    recognizer->release.set_value();
    pool.waitForDone();
    EXPECT_TRUE(recognizer->sawCancel);
}

TEST(OcrRecognitionTaskTest, PagesAreRecognisedAtOnceAndAnsweredInTheirOrder)
{
    const QStringList words{QStringLiteral("Rechnung"), QStringLiteral("Lieferschein"), QStringLiteral("Quittung")};
    // Three threads for three pages, so that no page has to queue behind another.
    Executor pool(QStringLiteral("pages"), 3);
    QList<std::shared_ptr<RecognitionTask>> tasks;
    for (const QString& word : words) {
        QImage page = scanimages::blankPage(300, 100);
        scanimages::drawLine(page, word, 20, 50);
        tasks.append(RecognitionTask::start(Image::fromPixels(page, 300), PageRecognizer::engine(), &pool));
    }
    // Waiting in the order of starting ties each answer to its word, whichever page is finished
    // first.
    for (qsizetype i = 0; i < words.size(); ++i) {
        const RecognitionTask::Outcome outcome = tasks[i]->wait(300s);
        ASSERT_TRUE(outcome.page.has_value()) << i;
        ASSERT_EQ(outcome.page->items.value_or(QList<SmartFoundItem>()).size(), 1);
        EXPECT_EQ(firstWord(*outcome.page), words[i]);
    }
}

#include "import/ocr/RecognitionTask.h"

#include "foundation/Executor.h"
#include "foundation/MuraLogger.h"

std::shared_ptr<RecognitionTask> RecognitionTask::start(Image image, std::shared_ptr<PageRecognizer> recognizer,
                                                        Executor* pool,
                                                        std::shared_ptr<const std::atomic<bool>> stopped)
{
    return start([image = std::move(image)] { return image; }, std::move(recognizer), pool, std::move(stopped));
}

std::shared_ptr<RecognitionTask> RecognitionTask::start(ImageMaker makeImage,
                                                        std::shared_ptr<PageRecognizer> recognizer, Executor* pool,
                                                        std::shared_ptr<const std::atomic<bool>> stopped)
{
    std::shared_ptr<RecognitionTask> task(new RecognitionTask);
    task->m_makeImage = std::move(makeImage);
    task->m_stopped = std::move(stopped);
    // The pool's thread holds the task until the run ends, whether or not anyone still waits.
    pool->start([task, recognizer = std::move(recognizer)] { task->run(recognizer); });
    return task;
}

void RecognitionTask::run(const std::shared_ptr<PageRecognizer>& recognizer)
{
    ImageMaker makeImage;
    {
        std::lock_guard lock(m_mutex);
        std::swap(makeImage, m_makeImage);
    }
    if (m_cancelled || (m_stopped && *m_stopped)) {
        answer(std::nullopt, zqVisionOCR::engineError(zqVisionOCR::Cancelled));
        return;
    }
    const Image image = makeImage();
    makeImage = nullptr; // what it holds (a whole page image, a reader of a file) goes now
    recognizer->perform(
        image,
        [this](std::optional<SmartFoundPage> page, std::optional<DomainError> error) {
            answer(std::move(page), std::move(error));
        },
        &m_cancelled);
    // A recogniser that returned without calling its completion gave no answer.
    answer(std::nullopt, zqVisionOCR::engineError(zqVisionOCR::NoAnswer));
}

void RecognitionTask::answer(std::optional<SmartFoundPage> page, std::optional<DomainError> error)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_hasAnswer)
            return;
        m_hasAnswer = true;
        m_outcome.page = std::move(page);
        m_outcome.error = std::move(error);
    }
    m_answered.notify_all();
}

RecognitionTask::Outcome RecognitionTask::wait(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    if (m_answered.wait_for(lock, timeout, [this] { return m_hasAnswer; }))
        return m_outcome;
    lock.unlock();
    MuraLogger::warning(QStringLiteral("#ocr Text recognition gave no answer within ")
                        + QString::number(timeout.count()) + QStringLiteral(" ms; the page keeps no words"));
    cancel();
    Outcome outcome;
    outcome.timedOut = true;
    outcome.error = zqVisionOCR::engineError(zqVisionOCR::TookTooLong);
    return outcome;
}

void RecognitionTask::cancel()
{
    m_cancelled = true;
}

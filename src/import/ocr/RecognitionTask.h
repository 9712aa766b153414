#pragma once

#include "import/ocr/PageRecognizer.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class Executor;

// The recognition of one page image on a thread of a pool, so that several pages of a document
// are recognised at once while the caller waits for them in page order. The caller's wait has a
// time limit: a recogniser that never answers cannot hold up the import. Only the first answer
// counts; a completion called again is ignored.
class RecognitionTask
{
public:
    struct Outcome
    {
        std::optional<SmartFoundPage> page; // the words, when the recognition gave them
        std::optional<DomainError> error;   // why not, when it did not
        bool timedOut = false;              // no answer within the wait's time limit
    };

    // Makes the page image when the task's turn comes, on the pool's thread.
    using ImageMaker = std::function<Image()>;

    // Starts recognising `image` with `recognizer` on a thread of `pool`. A task whose turn comes
    // after `stopped` was set does not begin, even before its caller gets to cancel it.
    static std::shared_ptr<RecognitionTask> start(Image image, std::shared_ptr<PageRecognizer> recognizer,
                                                  Executor* pool,
                                                  std::shared_ptr<const std::atomic<bool>> stopped = nullptr);
    // The same with the image made by `makeImage` on the pool's thread, so that the images of
    // several pages are made at once; a task that does not begin does not make its image.
    static std::shared_ptr<RecognitionTask> start(ImageMaker makeImage, std::shared_ptr<PageRecognizer> recognizer,
                                                  Executor* pool,
                                                  std::shared_ptr<const std::atomic<bool>> stopped = nullptr);

    // The answer, waiting for it at most `timeout`. After a time-out the recognition is told to
    // stop, and its answer, should one come later, is dropped.
    Outcome wait(std::chrono::milliseconds timeout);

    // Tells the recognition to stop; a task not yet begun does not begin.
    void cancel();

    RecognitionTask(const RecognitionTask&) = delete;
    RecognitionTask& operator=(const RecognitionTask&) = delete;

private:
    RecognitionTask() = default;
    void run(const std::shared_ptr<PageRecognizer>& recognizer);
    void answer(std::optional<SmartFoundPage> page, std::optional<DomainError> error);

    std::mutex m_mutex;
    std::condition_variable m_answered;
    ImageMaker m_makeImage;   // guarded by m_mutex until the run takes it
    bool m_hasAnswer = false; // guarded by m_mutex
    Outcome m_outcome;        // guarded by m_mutex
    std::atomic<bool> m_cancelled{false};
    std::shared_ptr<const std::atomic<bool>> m_stopped; // the whole job's request to stop, if any
};

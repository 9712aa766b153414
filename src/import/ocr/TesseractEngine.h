#pragma once

#include "import/ocr/RecognitionSettings.h"

#include "foundation/Result.h"

#include <QList>
#include <QRect>
#include <QString>

#include <atomic>
#include <memory>

class QImage;

namespace tesseract {
class TessBaseAPI;
}

// One started recognition engine. The engine is not thread-safe and expensive to start (a few
// hundred milliseconds for its models), so each thread keeps one of its own and reuses it for
// every page it recognises; pages then run in parallel on several threads.
class TesseractEngine
{
public:
    struct Word
    {
        QString text;
        QRect box; // pixels of the image, origin at its top left
    };
    struct Line
    {
        QList<Word> words; // from the line's start to its end
        double confidence; // 0 to 100
    };
    enum class Error { NoLanguage, StartFailed, RecognitionFailed, Cancelled };

    // The calling thread's engine for `configuration`, started on first use; an engine of another
    // configuration on this thread is replaced. Lives until the thread ends.
    static Result<TesseractEngine*, Error> forCurrentThread(const EngineConfiguration& configuration,
                                                            const QString& dataFolder);

    ~TesseractEngine();
    TesseractEngine(const TesseractEngine&) = delete;
    TesseractEngine& operator=(const TesseractEngine&) = delete;

    // The lines of `bitmap` (8-bit grey or 24-bit RGB) in reading order. `cancel`, when given, is
    // polled while the engine works and stops it.
    Result<QList<Line>, Error> recognize(const QImage& bitmap, int dpi, const std::atomic<bool>* cancel = nullptr);

    const EngineConfiguration& configuration() const { return m_configuration; }

private:
    TesseractEngine(EngineConfiguration configuration, std::unique_ptr<tesseract::TessBaseAPI> api);

    EngineConfiguration m_configuration;
    std::unique_ptr<tesseract::TessBaseAPI> m_api;
};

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
class ETEXT_DESC;
} // namespace tesseract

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

    // A word read in ink the page's layout analysis left out counts from this confidence (0 to
    // 100) on: the ink may as well be a stamp, a signature or a smudge.
    static constexpr double kLeastMissedWordConfidence = 60;

private:
    TesseractEngine(EngineConfiguration configuration, std::unique_ptr<tesseract::TessBaseAPI> api);

    // The lines of the last recognition, without the words below `leastWordConfidence`.
    QList<Line> resultLines(double leastWordConfidence) const;
    // Recognises, line by line, the ink of the last page that no word of `lines` covers, and adds
    // what it reads there to them.
    Result<void, Error> recognizeMissedInk(QList<Line>& lines, tesseract::ETEXT_DESC* monitor);

    EngineConfiguration m_configuration;
    std::unique_ptr<tesseract::TessBaseAPI> m_api;
};

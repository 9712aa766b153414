/*
 * Keeps one started Tesseract engine per thread and reads the lines of a page with it. `recognize`
 * runs a pass over the whole page, copies out its lines, then reads the ink that no word covers as
 * single lines and merges those in. The image, the results and the segmentation mode live in the
 * engine and are shared by these steps, so `recognize` leaves it cleared and in automatic mode for
 * the thread's next page.
 */
#include "import/ocr/TesseractEngine.h"

#include "import/ocr/MissedInk.h"

#include "foundation/MuraLogger.h"

#include <QImage>

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <leptonica/allheaders.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

// The data folder is kept beside the engine because the engine's configuration does not hold it,
// yet a change of folder must also bring a restart.
struct ThreadEngine
{
    std::unique_ptr<TesseractEngine> engine;
    QString dataFolder;
};

ThreadEngine& threadEngine()
{
    // One slot per thread needs no lock. The engine pointer taken from it holds until this thread
    // asks for another configuration or folder, or ends.
    thread_local ThreadEngine slot;
    return slot;
}

// Tesseract polls this while it works and stops once it returns true; `flag` is the atomic that
// `recognize` stored in cancel_this.
bool isCancelled(void* flag, int /*words*/)
{
    return static_cast<const std::atomic<bool>*>(flag)->load();
}

} // namespace

TesseractEngine::TesseractEngine(EngineConfiguration configuration, std::unique_ptr<tesseract::TessBaseAPI> api)
    : m_configuration(std::move(configuration)), m_api(std::move(api))
{
}

TesseractEngine::~TesseractEngine()
{
    if (m_api)
        m_api->End();
}

Result<TesseractEngine*, TesseractEngine::Error>
TesseractEngine::forCurrentThread(const EngineConfiguration& configuration, const QString& dataFolder)
{
    ThreadEngine& slot = threadEngine();
    if (slot.engine && slot.engine->configuration() == configuration && slot.dataFolder == dataFolder)
        return slot.engine.get();
    // The old engine goes first, so two sets of models are not held at once. If the start then
    // fails, the slot stays empty and the next call tries again.
    slot.engine.reset();
    if (configuration.languages.isEmpty())
        return Failure{Error::NoLanguage};

    // The word lists are read when the engine starts, so they are start-up variables.
    const char* dictionaries = configuration.dictionaries ? "1" : "0";
    // Names and values are paired by position; one setting switches both word lists.
    std::vector<std::string> names{"load_system_dawg", "load_freq_dawg"};
    std::vector<std::string> values{dictionaries, dictionaries};
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    const QByteArray folder = dataFolder.toUtf8();
    const QByteArray languages = configuration.languages.toUtf8();
    if (api->Init(folder.constData(), languages.constData(), tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values,
                  false)
        != 0) {
        MuraLogger::warning(QStringLiteral("#ocr Could not start text recognition for ") + configuration.languages
                            + QStringLiteral(" in ") + dataFolder);
        return Failure{Error::StartFailed};
    }
    // The engine's own notes (its cache's complaints at exit among them) go to standard error only
    // where a log on the screen was asked for; standard error is the commands' channel for failures.
    if (qEnvironmentVariableIsEmpty("PAPYRANT_LOG_LEVEL"))
        api->SetVariable("debug_file", "/dev/null");
    api->SetPageSegMode(tesseract::PSM_AUTO);
    api->SetVariable("tessedit_do_invert", configuration.invertedText ? "1" : "0");
    slot.engine.reset(new TesseractEngine(configuration, std::move(api)));
    slot.dataFolder = dataFolder;
    return slot.engine.get();
}

Result<QList<TesseractEngine::Line>, TesseractEngine::Error> TesseractEngine::recognize(const QImage& bitmap, int dpi,
                                                                                        const std::atomic<bool>* cancel)
{
    // Whatever is not Grayscale8 is read as three bytes per pixel, so the caller must convert
    // first. The line length is passed because QImage pads rows to four bytes: 101 RGB pixels are
    // 303 bytes in a row of 304.
    const int bytesPerPixel = bitmap.format() == QImage::Format_Grayscale8 ? 1 : 3;
    m_api->SetImage(bitmap.constBits(), bitmap.width(), bitmap.height(), bytesPerPixel,
                    static_cast<int>(bitmap.bytesPerLine()));
    m_api->SetSourceResolution(dpi);

    tesseract::ETEXT_DESC monitor;
    if (cancel) {
        monitor.cancel = &isCancelled;
        monitor.cancel_this = const_cast<std::atomic<bool>*>(cancel);
    }
    const int status = m_api->Recognize(cancel ? &monitor : nullptr);
    // Looked at before the status, so that a recognition stopped on request is reported as
    // cancelled and not as failed.
    if (cancel && cancel->load()) {
        m_api->Clear();
        return Failure{Error::Cancelled};
    }
    if (status != 0) {
        m_api->Clear();
        return Failure{Error::RecognitionFailed};
    }

    QList<Line> lines = resultLines(0);
    if (const Result<void, Error> missed = recognizeMissedInk(lines, cancel ? &monitor : nullptr); !missed) {
        // The missed-ink step can return while still in single-line mode, which would otherwise
        // carry over to the next page this engine reads.
        m_api->SetPageSegMode(tesseract::PSM_AUTO);
        m_api->Clear();
        return Failure{missed.error()};
    }
    m_api->Clear();
    return lines;
}

QList<TesseractEngine::Line> TesseractEngine::resultLines(double leastWordConfidence) const
{
    QList<Line> lines;
    std::unique_ptr<tesseract::ResultIterator> it(m_api->GetIterator());
    if (!it || it->Empty(tesseract::RIL_WORD))
        return lines;
    bool lineStarts = true;
    do {
        if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE))
            lineStarts = true;
        // `continue` goes on to the Next call in the loop's condition. `lineStarts` stays set when
        // a word is dropped: with confidences 40, 80 and 90 and a least of 60, the second word
        // opens the line. A line is therefore added only together with a word.
        if (it->Confidence(tesseract::RIL_WORD) < leastWordConfidence)
            continue;
        std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
        int left = 0, top = 0, right = 0, bottom = 0;
        if (!text || !it->BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom))
            continue;
        if (lineStarts || lines.isEmpty())
            lines.append(Line{{}, it->Confidence(tesseract::RIL_TEXTLINE)});
        lineStarts = false;
        lines.last().words.append(Word{QString::fromUtf8(text.get()), QRect(left, top, right - left, bottom - top)});
    } while (it->Next(tesseract::RIL_WORD));
    return lines;
}

Result<void, TesseractEngine::Error> TesseractEngine::recognizeMissedInk(QList<Line>& lines,
                                                                         tesseract::ETEXT_DESC* monitor)
{
    QList<QRect> words;
    for (const Line& line : lines)
        for (const Word& word : line.words)
            words.append(word.box);
    // The caller owns this picture, so it is destroyed below, once the regions and the size have
    // been taken from it.
    Pix* binary = m_api->GetThresholdedImage();
    const QList<QRect> regions = MissedInk::regions(binary, words);
    const QRect image =
        binary ? QRect(0, 0, static_cast<int>(pixGetWidth(binary)), static_cast<int>(pixGetHeight(binary))) : QRect();
    pixDestroy(&binary);
    if (regions.isEmpty())
        return {};

    m_api->SetPageSegMode(tesseract::PSM_SINGLE_LINE);
    for (const QRect& region : regions) {
        // The engine reads a line best with some paper around it.
        const int pad = std::max(4, region.height() / 2);
        const QRect around = region.adjusted(-pad, -pad, pad, pad).intersected(image);
        // This discards the previous results, which is why the page's lines were collected
        // beforehand. Boxes still come back in whole-image coordinates, so no offset is added.
        m_api->SetRectangle(around.x(), around.y(), around.width(), around.height());
        const int status = m_api->Recognize(monitor);
        if (monitor && monitor->cancel && monitor->cancel(monitor->cancel_this, 0))
            return Failure{Error::Cancelled};
        // A region that fails costs only its own words; the lines already found are kept.
        if (status != 0)
            continue;
        for (Line& found : resultLines(kLeastMissedWordConfidence)) {
            // Lines stay in reading order: the found one goes before the first that starts below it.
            const int top = found.words.first().box.top();
            const auto before = std::find_if(lines.begin(), lines.end(), [&](const Line& line) {
                return !line.words.isEmpty() && line.words.first().box.top() > top;
            });
            // With lines starting at 100, 200 and 300, one found at 220 goes before the third;
            // when none starts lower it goes to the end.
            lines.insert(before, std::move(found));
        }
    }
    m_api->SetPageSegMode(tesseract::PSM_AUTO);
    return {};
}

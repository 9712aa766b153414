#pragma once

#include "import/ocr/RecognizedPage.h"
#include "import/ocr/TesseractEngine.h"

#include "foundation/DomainError.h"

#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>

class QImage;

// Text recognition of one page image: the words of each recognised line with their boxes and
// confidences. Keeps no state of its own; each thread runs its own engine (TesseractEngine), so
// several pages may be recognised at once on different threads.
class zqVisionOCR
{
public:
    static inline const QString kErrorDomain = QStringLiteral("zqVisionOCR");
    static constexpr qint64 kInvalidImage = -1;
    static constexpr qint64 kInvalidImageDimensions = -2;
    // Failures of the engine itself, and of the runs of it that wait for an answer.
    static inline const QString kEngineErrorDomain = QStringLiteral("TesseractOCR");
    enum EngineErrorCode : qint64 { NoLanguage = 1, StartFailed, RecognitionFailed, Cancelled, NoAnswer, TookTooLong };
    static DomainError engineError(EngineErrorCode code);

    using Completion = std::function<void(std::optional<RecognizedPage> page, std::optional<DomainError> error)>;

    // Recognises `image` on the calling thread with the settings the user defaults hold now, and
    // calls `completion` once before returning. True when the recognition ran (the completion has
    // the page); false when the image was refused or the engine could not run (the completion has
    // the error). The image's resolution (dots per metre) gives its size in points; an image
    // without one counts as 72 dpi. `cancel`, when given and set, stops the recognition early
    // (an error of the engine domain).
    static bool perform(const QImage& image, const Completion& completion, const std::atomic<bool>* cancel = nullptr);

    // The language codes of the installed recognition languages ("de-DE", "en-US"), in the
    // engine's order; empty when there are none or their folder cannot be read.
    static QStringList availableLanguages();

    // The word items of one recognised line: the runs of non-space characters of the line's text
    // (its words joined by single spaces), each with the box of the words it covers. Every word
    // but the line's last is narrowed by half an average character of its own, which keeps the
    // boxes of neighbouring words apart. Pixels become points by `pointsPerPixel`.
    static QList<RecognizedItem> itemsOfLine(const TesseractEngine::Line& line, double pointsPerPixel);
};

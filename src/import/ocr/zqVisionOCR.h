#pragma once

#include "import/ocr/TesseractEngine.h"

#include "pdf/Image.h"
#include "pdf/SmartFoundContent.h"

#include "foundation/DomainError.h"

#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>

// Text recognition of one page image: the words of each recognised line with their boxes (in the
// image's points, origin at its top left) and the confidences of their lines, as the found content
// of a page. Keeps no state of its own; each thread runs its own engine (TesseractEngine), so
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

    using Completion = std::function<void(std::optional<SmartFoundPage> page, std::optional<DomainError> error)>;

    // Recognises `image` on the calling thread with the settings the user defaults hold now, and
    // calls `completion` once before returning. True when the recognition ran (the completion has
    // the page: the image's size and its words, an empty list when there are none); false when
    // the image was refused (no pixels: kInvalidImage; a size in points that is not positive:
    // kInvalidImageDimensions) or the engine could not run (the completion has the error).
    // `cancel`, when given and set, stops the recognition early (an error of the engine domain).
    static bool perform(const Image& image, const Completion& completion, const std::atomic<bool>* cancel = nullptr);

    // The language codes of the installed recognition languages ("de-DE", "en-US"), in the
    // engine's order; empty when there are none or their folder cannot be read.
    static QStringList availableLanguages();

    // The word items of one recognised line: the runs of non-space characters of the line's text
    // (its words joined by single spaces), each with the box of the words it covers. Every word
    // but the line's last is narrowed by half an average character of its own, which keeps the
    // boxes of neighbouring words apart. Pixels become points by `pointsPerPixel` (x, y).
    static QList<SmartFoundItem> itemsOfLine(const TesseractEngine::Line& line, QPointF pointsPerPixel);
};

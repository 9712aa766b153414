/*
 * Recognises the words of one image and reports them as items with boxes in points. `perform`
 * checks the image, derives the engine's configuration from the settings and the installed
 * languages, and runs the thread's engine on a straightened bitmap. Boxes are carried back in two
 * steps: from the straightened pixels to the scanned ones, then to points in `itemsOfLine`. Each
 * way out of `perform` calls the completion once, before returning, and the returned flag tells
 * whether a page was delivered.
 */
#include "import/ocr/zqVisionOCR.h"

#include "import/ocr/PageDeskew.h"
#include "import/ocr/RecognitionLanguages.h"

#include "foundation/MuraLogger.h"
#include "foundation/QYRegex.h"
#include "foundation/UserDefaults.h"

#include <QDir>
#include <QHash>
#include <QImage>
#include <QLocale>
#include <QPainter>

#include <cmath>

namespace {

const QString kLog = QStringLiteral("#ocr Text recognition");

DomainError makeError(const QString& domain, qint64 code, const QString& description)
{
    DomainError error;
    error.domain = domain;
    error.code = code;
    error.userInfo.insert(DomainError::kLocalizedDescriptionKey, description);
    return error;
}

zqVisionOCR::EngineErrorCode codeOf(TesseractEngine::Error error)
{
    // Without a default branch the compiler can warn when a new enumerator has no case; the return
    // below covers values outside the enumeration.
    switch (error) {
    case TesseractEngine::Error::NoLanguage: return zqVisionOCR::NoLanguage;
    case TesseractEngine::Error::StartFailed: return zqVisionOCR::StartFailed;
    case TesseractEngine::Error::RecognitionFailed: return zqVisionOCR::RecognitionFailed;
    case TesseractEngine::Error::Cancelled: return zqVisionOCR::Cancelled;
    }
    return zqVisionOCR::RecognitionFailed;
}

// The word expression, compiled once for the process; null when it does not compile.
const QYRegex* wordExpression()
{
    // The initialisation of a local static runs once even when several page threads arrive
    // together. A failed compilation is kept as well, so it is logged once and later calls get
    // null.
    static const std::shared_ptr<QYRegex> expression = [] {
        auto regex = QYRegex::create(QStringLiteral("\\S+"), 0);
        if (!regex->regex())
            MuraLogger::warning(kLog + QStringLiteral(": Failed to compile regex: \\S+"));
        return regex;
    }();
    return expression->regex() ? expression.get() : nullptr;
}

// The engine's hint of the image's resolution: pixels per inch of the image's size in points,
// or none (0: the engine estimates it from the text) when that is not a resolution a page
// image can have.
int resolutionHint(const Image& image)
{
    // A point is 1/72 inch, so 2480 pixels over 595 points give about 300. A width of zero gives
    // no finite number and ends as 0.
    const double dpi = image.pixelsWide() * 72.0 / image.size().width();
    return std::isfinite(dpi) && dpi >= 70 && dpi <= 2400 ? qRound(dpi) : 0;
}

// The pixels as the engine reads them: 8-bit grey for grey images, else 24-bit RGB; transparent
// parts stand on white paper.
QImage engineBitmap(const QImage& image)
{
    // Colour formats whose pixels are all shades of grey also take this branch, which hands the
    // engine one byte per pixel where RGB needs three.
    if (image.isGrayscale() && !image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_Grayscale8);
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB888);
    // Converting straight to RGB would merely drop the alpha and show whatever colour lies under
    // transparent pixels, so the image is painted over white. If the memory cannot be had, the
    // null image goes back and `perform` reports an invalid image.
    QImage flat(image.size(), QImage::Format_RGB888);
    if (flat.isNull())
        return flat;
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    return flat;
}

} // namespace

DomainError zqVisionOCR::engineError(EngineErrorCode code)
{
    static const QHash<qint64, QString> descriptions{
        {NoLanguage, QStringLiteral("No recognition language is installed")},
        {StartFailed, QStringLiteral("The recognition engine did not start")},
        {RecognitionFailed, QStringLiteral("The recognition failed")},
        {Cancelled, QStringLiteral("The recognition was cancelled")},
        {NoAnswer, QStringLiteral("The recognition gave no answer")},
        {TookTooLong, QStringLiteral("The recognition took too long")},
    };
    return makeError(kEngineErrorDomain, code, descriptions.value(code));
}

// Joins the engine's words with spaces, cuts the text again at whitespace and gives each piece the
// box of the engine word it came from.
QList<SmartFoundItem> zqVisionOCR::itemsOfLine(const TesseractEngine::Line& line, QPointF pointsPerPixel)
{
    QList<SmartFoundItem> items;
    const QYRegex* expression = wordExpression();
    if (!expression) {
        MuraLogger::warning(kLog + QStringLiteral(": Regex not available"));
        return items;
    }

    // The line's text and the range each engine word takes in it.
    QString text;
    // Half-open ranges, in step with line.words: "ab" and "cd" take 0 to 2 and 3 to 5, with the
    // space at 2 belonging to neither.
    QList<QPair<qsizetype, qsizetype>> ranges;
    for (const TesseractEngine::Word& word : line.words) {
        if (!text.isEmpty())
            text.append(QLatin1Char(' '));
        ranges.append({text.size(), text.size() + word.text.size()});
        text.append(word.text);
    }
    if (text.isEmpty())
        return items;

    expression->enumerateMatchesInString(text, [&](const QYRegexMatch& match, bool&) {
        const qsizetype start = match.match().range().location;
        const qsizetype length = match.match().range().length;
        const qsizetype end = start + length;
        QRect pixels;
        for (qsizetype i = 0; i < ranges.size(); ++i) {
            // Two half-open ranges overlap when each starts before the other ends. The added
            // spaces keep a match within one engine word; a word that itself holds whitespace
            // gives several items, each with that word's whole box.
            if (ranges[i].first < end && start < ranges[i].second)
                pixels = pixels.united(line.words[i].box);
        }
        if (pixels.isEmpty())
            return;
        double width = pixels.width();
        // Every piece but the text's last loses half an average character's width on the right:
        // four characters over 40 pixels become 35 wide.
        if (end < text.size() && length > 0 && width > 0)
            width -= 0.5 * width / static_cast<double>(length);
        SmartFoundItem item(text.mid(start, length),
                            SmartFoundBox(QRectF(pixels.x() * pointsPerPixel.x(), pixels.y() * pointsPerPixel.y(),
                                                 width * pointsPerPixel.x(), pixels.height() * pointsPerPixel.y()),
                                          false));
        // The engine's 0 to 100 becomes 0 to 1; all items of a line share the line's value.
        item.cf = line.confidence / 100.0;
        items.append(item);
    });
    return items;
}

bool zqVisionOCR::perform(const Image& image, const Completion& completion, const std::atomic<bool>* cancel)
{
    MuraLogger::info(kLog + QStringLiteral(": start"));
    const QImage bitmap = image.hasRepresentation() ? engineBitmap(image.pixels()) : QImage();
    if (bitmap.isNull()) {
        MuraLogger::warning(kLog + QStringLiteral(": Failed to get a bitmap of the image"));
        completion(std::nullopt, makeError(kErrorDomain, kInvalidImage, QStringLiteral("Invalid image")));
        return false;
    }
    const QSizeF size = image.size();
    // Written as a negation so that NaN, which fails every comparison, is refused too. The width
    // is later a divisor in `resolutionHint`, and both sides set the scale of the boxes.
    if (!(size.width() > 0 && size.height() > 0 && std::isfinite(size.width()) && std::isfinite(size.height()))) {
        MuraLogger::warning(kLog + QStringLiteral(": Invalid image dimensions"));
        completion(std::nullopt,
                   makeError(kErrorDomain, kInvalidImageDimensions, QStringLiteral("Invalid image dimensions")));
        return false;
    }
    const QPointF pointsPerPixel(size.width() / bitmap.width(), size.height() / bitmap.height());

    const QString folder = RecognitionLanguages::dataFolder();
    // Settings and installed languages are read for each image, so a change takes effect with the
    // next one; the engine restarts only if the resulting configuration or the folder differs.
    const EngineConfiguration configuration =
        EngineConfiguration::forSettings(RecognitionSettings::fromDefaults(UserDefaults::standard()),
                                         RecognitionLanguages::installed(folder), QLocale::system().bcp47Name());
    auto engine = TesseractEngine::forCurrentThread(configuration, folder);
    // A page scanned askew is recognised straightened; its words' boxes go back onto the scan.
    const PageDeskew deskew(engine ? bitmap : QImage());
    // An engine that did not start passes its error on as the result, so start failures, cancels
    // and failed recognitions are all reported in one place below.
    auto lines = engine ? (*engine)->recognize(deskew.straight(), resolutionHint(image), cancel)
                        : Result<QList<TesseractEngine::Line>, TesseractEngine::Error>(Failure{engine.error()});
    // This has to come before `itemsOfLine`, since pointsPerPixel was worked out from the scanned
    // bitmap and not from the straightened one.
    if (lines && deskew.skew() != 0)
        for (TesseractEngine::Line& line : *lines)
            for (TesseractEngine::Word& word : line.words)
                word.box = deskew.onScannedPage(word.box);
    if (!lines) {
        const DomainError error = engineError(codeOf(lines.error()));
        MuraLogger::warning(kLog + QStringLiteral(" error after perform ") + error.localizedDescription());
        completion(std::nullopt, error);
        return false;
    }

    SmartFoundPage page{SmartFoundSize(size)};
    QList<SmartFoundItem> items;
    // A page without text is a success: the completion gets a page with its size and no items, and
    // no error.
    if (lines->isEmpty()) {
        MuraLogger::warning(kLog + QStringLiteral(": No text observations found"));
    } else {
        // Five words a line is only a first guess at the room needed; the list grows beyond it.
        items.reserve(lines->size() * 5);
        for (const TesseractEngine::Line& line : *lines)
            items.append(itemsOfLine(line, pointsPerPixel));
    }
    MuraLogger::info(kLog + QStringLiteral(": found items.length = ") + QString::number(items.size()));
    page.items = std::move(items);
    completion(std::move(page), std::nullopt);
    MuraLogger::info(kLog + QStringLiteral(": end"));
    return true;
}

QStringList zqVisionOCR::availableLanguages()
{
    const QString folder = RecognitionLanguages::dataFolder();
    // An unreadable folder is logged, which tells it apart from a readable one with no languages,
    // though both give an empty list.
    if (!QDir(folder).isReadable()) {
        MuraLogger::warning(kLog + QStringLiteral(". Error supported languages: cannot read ") + folder);
        return {};
    }
    QStringList codes;
    for (const QString& name : RecognitionLanguages::installed(folder)) {
        const QString code = RecognitionLanguages::codeForEngineName(name);
        // Engine names without a code are left out, and names sharing a code give one entry at the
        // place of the first.
        if (!code.isEmpty() && !codes.contains(code))
            codes.append(code);
    }
    return codes;
}

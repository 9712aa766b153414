/*
 * Reads, renders and builds single PDF pages. A page is an index into a shared source that is read
 * through both qpdf, for dictionaries, annotations and images, and Poppler, for text and drawing;
 * these reads happen under the source's lock. Rotation, added annotations, found content and text
 * rotation live in the page object beside the bytes. Text is read once and then serves the string,
 * the lines and both ways of extracting found content. New pages come from fromImage() and
 * clone(), which both write PDF bytes and open them again.
 */
#include "pdf/SmartPDFPage.h"

#include "foundation/AppInfo.h"
#include "foundation/MuraLogger.h"
#include "foundation/UserDefaults.h"
#include "pdf/ImageEncoding.h"
#include "pdf/JpegHeader.h"
#include "pdf/PdfSource.h"
#include "pdf/SmartPDFDocument.h"

#include <QBuffer>
#include <QPainter>
#include <QSysInfo>

#include <poppler/qt6/poppler-qt6.h>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cmath>

namespace {

// The largest bitmap a page is rendered into; a page of absurd size must not exhaust memory.
constexpr qint64 maxBitmapPixels = 200'000'000;
constexpr int maxBitmapSide = 32'000;

// Rounds to the nearest quarter turn and folds it into 0, 90, 180 or 270. The added 4 is there
// because % keeps the sign: -90 gives -1, then 3, then 270, and 450 gives 5, then 1, then 90. A
// crooked 100 becomes 90.
int normalisedRotation(int degrees)
{
    const int quarter = static_cast<int>(std::lround(degrees / 90.0));
    return ((quarter % 4) + 4) % 4 * 90;
}

Poppler::Page::Rotation popplerRotation(int degrees)
{
    switch (normalisedRotation(degrees)) {
    case 90: return Poppler::Page::Rotate90;
    case 180: return Poppler::Page::Rotate180;
    case 270: return Poppler::Page::Rotate270;
    default: return Poppler::Page::Rotate0;
    }
}

bool validBounds(const QRectF& r)
{
    return !r.isNull() && r.width() != 0 && r.height() != 0 && std::isfinite(r.x()) && std::isfinite(r.y())
           && std::isfinite(r.width()) && std::isfinite(r.height());
}

bool isWhiteSpace(QChar c)
{
    return c.isSpace();
}

QString trimmed(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isWhiteSpace(text[start]))
        ++start;
    while (end > start && isWhiteSpace(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

// The deterministic ID is derived from the content instead of the time, so equal pages give equal
// bytes. The result is a copy, as the writer's buffer ends with this function.
std::optional<QByteArray> writeSinglePage(QPDF& pdf)
{
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.setDeterministicID(true);
    writer.write();
    std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), static_cast<qsizetype>(buffer->getSize()));
}

} // namespace

QString describe(SmartPDFPageError error)
{
    switch (error) {
    case SmartPDFPageError::cannotCreateBitmap: return QStringLiteral("cannotCreateBitmap");
    case SmartPDFPageError::cannotGetPageAndContext: return QStringLiteral("cannotGetPageAndContext");
    case SmartPDFPageError::couldNotOpenPageDictionary: return QStringLiteral("couldNotOpenPageDictionary");
    case SmartPDFPageError::couldNotReadResources: return QStringLiteral("couldNotReadResources");
    case SmartPDFPageError::cannotCopyData: return QStringLiteral("cannotCopyData");
    }
    return {};
}

// The text layer of the page as Poppler reads it, assembled once: the page string, a box for each
// of its UTF-16 units (null for the blanks and line feeds between words) and its lines. Boxes are
// in the model's top-left space of the unrotated page.
struct SmartPDFPage::Text
{
    bool hasText = false;
    QString string;
    std::vector<QRectF> unitBoxes;
    struct Line
    {
        qsizetype start = 0;
        qsizetype length = 0;
        QRectF bounds;
    };
    std::vector<Line> lines;

    // Unites the boxes of a range of UTF-16 units. The range is cut to the text, blanks are passed
    // over, and a null rectangle means that nothing in it has a box.
    QRectF bounds(qsizetype start, qsizetype length) const
    {
        QRectF united;
        const qsizetype end = std::min<qsizetype>(start + length, static_cast<qsizetype>(unitBoxes.size()));
        for (qsizetype i = std::max<qsizetype>(start, 0); i < end; ++i) {
            const QRectF& box = unitBoxes[static_cast<size_t>(i)];
            if (box.isNull())
                continue;
            united = united.isNull() ? box : united.united(box);
        }
        return united;
    }
};

// Reads rotation and boxes once, under the lock. A damaged dictionary does not stop the page from
// being made: what could not be read keeps its initial value, and only a debug line tells of it.
SmartPDFPage::SmartPDFPage(std::shared_ptr<const PdfSource> source, int index)
    : m_source(std::move(source)), m_index(index)
{
    const auto lock = m_source->lock();
    try {
        QPDFObjectHandle page = m_source->pageObject(m_index);
        QPDFObjectHandle rotate = page.getKey("/Rotate");
        if (rotate.isInteger())
            m_sourceRotation = normalisedRotation(static_cast<int>(rotate.getIntValue()));
        m_mediaBox = pdfRectangle(page, "/MediaBox").value_or(QRectF());
        // A crop box is cut to the media box; a missing one, or one lying wholly outside, becomes
        // the media box.
        m_cropBox = pdfRectangle(page, "/CropBox").value_or(m_mediaBox).intersected(m_mediaBox);
        if (m_cropBox.isEmpty())
            m_cropBox = m_mediaBox;
    } catch (const std::exception& e) {
        MuraLogger::debug(QStringLiteral("#pdf damaged page dictionary: ") + QString::fromUtf8(e.what()));
    }
    // setRotation() changes only m_rotation. m_sourceRotation stays what the bytes say, and
    // renderBitmap() and text() rely on that.
    m_rotation = m_sourceRotation;
}

SmartPDFPage::~SmartPDFPage() = default;

void SmartPDFPage::setRotation(int degrees)
{
    m_rotation = normalisedRotation(degrees);
}

// A quarter turn swaps the sides: a 595 by 842 page at 90 is drawn 842 by 595.
QSizeF SmartPDFPage::drawnSize() const
{
    const QSizeF size = m_mediaBox.size();
    return m_rotation % 180 == 0 ? size : size.transposed();
}

QRectF SmartPDFPage::bounds(PdfDisplayBox box) const
{
    return box == PdfDisplayBox::cropBox ? m_cropBox : m_mediaBox;
}

// The annotations of the source come first, then those added to the object. Each entry from the
// source takes m_source along, because a qpdf handle is usable only while its document lives.
QList<PdfAnnotation> SmartPDFPage::annotations() const
{
    QList<PdfAnnotation> list;
    {
        const auto lock = m_source->lock();
        try {
            QPDFObjectHandle annots = m_source->pageObject(m_index).getKey("/Annots");
            if (annots.isArray())
                for (QPDFObjectHandle annotation : annots.aitems())
                    if (annotation.isDictionary())
                        list.append(PdfAnnotation{m_source, annotation});
        } catch (const std::exception&) {
            // Damaged annotations are left out.
        }
    }
    list.append(m_addedAnnotations);
    return list;
}

void SmartPDFPage::addAnnotation(const PdfAnnotation& annotation)
{
    m_addedAnnotations.append(annotation);
}

// Builds the text layer on first use; call_once makes concurrent callers wait for that one build,
// and later calls return the same object. String and boxes grow in step, one box per UTF-16 unit.
// Example: the lines "Hi you" and "ok" give a string of 9 units with 9 boxes; those at 2 (the
// blank) and 6 (the line feed) are null, and the lines start at 0 and 7 with lengths 6 and 2.
const SmartPDFPage::Text& SmartPDFPage::text() const
{
    std::call_once(m_textOnce, [this] {
        auto text = std::make_unique<Text>();
        const auto lock = m_source->lock();
        Poppler::Page* page = m_source->popplerPage(m_index, PdfSource::PageUse::text);
        std::vector<std::unique_ptr<Poppler::TextBox>> words;
        if (page) {
            // Poppler turns the boxes by the page's rotation; turning them back gives the
            // unrotated space.
            words = page->textList(popplerRotation(360 - m_sourceRotation));
        }
        // Poppler measures from the top-left corner of the crop box; the model from the top of
        // the media box.
        const double dx = m_cropBox.x();
        // With a media box 800 high from 0 and a crop box 700 high from 50, the crop box begins 50
        // below the top, and boxes move down by 50.
        const double dy = m_mediaBox.height() - (m_cropBox.y() + m_cropBox.height());
        auto toModel = [&](const QRectF& r) { return r.translated(dx, dy); };

        QString& string = text->string;
        std::vector<QRectF>& boxes = text->unitBoxes;
        Text::Line line;
        bool lineOpen = false;
        for (size_t i = 0; i < words.size(); ++i) {
            const Poppler::TextBox& word = *words[i];
            const QString wordText = word.text();
            if (!lineOpen) {
                line = Text::Line{string.size(), 0, QRectF()};
                lineOpen = true;
            }
            const QRectF wordBox = toModel(word.boundingBox());
            // One box per character of the word; a character outside the basic plane takes
            // two UTF-16 units, which share its box.
            const int charCount = static_cast<int>(wordText.toUcs4().size());
            int charIndex = 0;
            for (qsizetype u = 0; u < wordText.size(); ++u) {
                const QChar unit = wordText[u];
                QRectF box = wordBox;
                if (charIndex < charCount) {
                    // A character without a box of its own takes the box of its word, so that no
                    // letter is left without a place.
                    const QRectF charBox = word.charBoundingBox(charIndex);
                    if (!charBox.isNull())
                        box = toModel(charBox);
                }
                boxes.push_back(box);
                if (!unit.isHighSurrogate())
                    ++charIndex;
            }
            string += wordText;
            line.bounds = line.bounds.isNull() ? wordBox : line.bounds.united(wordBox);
            // Poppler links the words of a line; a word whose successor is not the next in the
            // list ends its line.
            const bool endOfLine = i + 1 == words.size() || word.nextWord() != words[i + 1].get();
            if (endOfLine) {
                line.length = string.size() - line.start;
                text->lines.push_back(line);
                lineOpen = false;
                if (i + 1 < words.size()) {
                    string += QLatin1Char('\n');
                    boxes.emplace_back();
                }
            } else if (word.hasSpaceAfter()) {
                string += QLatin1Char(' ');
                boxes.emplace_back();
            }
        }
        text->hasText = !string.isEmpty();
        m_text = std::move(text);
    });
    return *m_text;
}

std::optional<QString> SmartPDFPage::string() const
{
    const Text& t = text();
    if (!t.hasText)
        return std::nullopt;
    return t.string;
}

QList<PdfTextLine> SmartPDFPage::textLines() const
{
    const Text& t = text();
    QList<PdfTextLine> lines;
    lines.reserve(static_cast<qsizetype>(t.lines.size()));
    for (const Text::Line& line : t.lines)
        lines.append(PdfTextLine{t.string.mid(line.start, line.length), line.start, line.length, line.bounds});
    return lines;
}

std::optional<QRectF> SmartPDFPage::boundsOfRange(qsizetype start, qsizetype length) const
{
    const QRectF r = text().bounds(start, length);
    if (r.isNull())
        return std::nullopt;
    return r;
}

// Gives one item per text line, in the unrotated space of the page. The item list is set to an
// empty one at the start, so each way out returns a list and not an unset value.
SmartFoundPage SmartPDFPage::extractFoundPage() const
{
    SmartFoundPage found(SmartFoundSize(m_mediaBox.size()));
    found.items = QList<SmartFoundItem>();
    if (m_mediaBox.isEmpty())
        return found;
    const Text& t = text();
    if (!t.hasText) {
        if (zqIsDebug())
            MuraLogger::warning(
                QStringLiteral("#pdf extractFoundPage: selection(for: pageBox) returned nil - this may indicate PDF "
                               "compatibility issues on macOS ")
                + QSysInfo::prettyProductName());
        return found;
    }
    found.items->reserve(static_cast<qsizetype>(t.lines.size()));
    for (const Text::Line& line : t.lines) {
        const QString lineText = trimmed(t.string.mid(line.start, line.length));
        if (lineText.isEmpty())
            continue;
        const QRectF& r = line.bounds;
        if (!validBounds(r)) {
            if (zqIsDebug()) {
                const QString shown = lineText.size() > 20 ? lineText.left(20) + QStringLiteral("...") : lineText;
                MuraLogger::warning(QStringLiteral("#pdf extractFoundPage: Invalid bounds for text '") + shown
                                    + QStringLiteral("' - skipping"));
            }
            continue;
        }
        found.items->append(SmartFoundItem(lineText, SmartFoundBox(r, false)));
    }
    if (zqIsDebug() && found.items->isEmpty())
        MuraLogger::warning(QStringLiteral(
            "#pdf extractFoundPage: No words extracted - page may be image-based or have encoding issues"));
    return found;
}

// Gives one item per run of characters without white space. Words come from the assembled string
// and not from Poppler's boxes, so neighbouring pieces without a space between them become one
// word with a united box. The lines "Hi you" and "ok" give the runs (0, 2), (3, 3) and (7, 2), as
// start and length.
SmartFoundPage SmartPDFPage::extractFoundWords() const
{
    SmartFoundPage found(SmartFoundSize(m_mediaBox.size()));
    found.items = QList<SmartFoundItem>();
    if (m_mediaBox.isEmpty())
        return found;
    const Text& t = text();
    if (!t.hasText)
        return found;
    // Runs of characters other than white space, as "\S+" finds them.
    const QString& s = t.string;
    std::vector<std::pair<qsizetype, qsizetype>> matches;
    for (qsizetype i = 0; i < s.size();) {
        while (i < s.size() && isWhiteSpace(s[i]))
            ++i;
        const qsizetype start = i;
        while (i < s.size() && !isWhiteSpace(s[i]))
            ++i;
        if (i > start)
            matches.emplace_back(start, i - start);
    }
    if (zqIsDebug())
        MuraLogger::debug(QStringLiteral("#pdf extractFoundWords: Found %1 word matches in %2 characters")
                              .arg(matches.size())
                              .arg(s.size()));
    found.items->reserve(static_cast<qsizetype>(matches.size()));
    for (const auto& [start, length] : matches) {
        const QString word = s.mid(start, length);
        const QRectF r = t.bounds(start, length);
        if (r.isNull())
            continue;
        if (!validBounds(r)) {
            if (zqIsDebug())
                MuraLogger::warning(QStringLiteral("#pdf extractFoundWords: Invalid bounds for word '") + word
                                    + QStringLiteral("' at range {%1, %2} - skipping").arg(start).arg(length));
            continue;
        }
        found.items->append(SmartFoundItem(word, SmartFoundBox(r, false)));
    }
    // The text of a scanned page is a recognised text layer: its resolution tells the reader so.
    if (!found.items->isEmpty())
        found.dpi = scanResolution();
    MuraLogger::verbose(
        QStringLiteral("#pdf extractFoundWords: Extracted %1 words from page").arg(found.items->size()));
    return found;
}

// shared_from_this() needs a page that a shared pointer owns already; dataRepresentation() and
// clone() inherit that condition.
std::shared_ptr<SmartPDFDocument> SmartPDFPage::makeDocument()
{
    auto document = std::make_shared<SmartPDFDocument>();
    (void)document->insertPage(shared_from_this(), 0); // index 0 of an empty document always fits
    return document;
}

std::optional<QByteArray> SmartPDFPage::dataRepresentation()
{
    return makeDocument()->dataRepresentation();
}

// Writes the page as a document of its own and reads it back, which gives a page with its own
// source. The result is never null: if writing or reading fails, it is the page itself, and
// pageFromOriginal() builds on getting a page.
SmartPDFPage::Ptr SmartPDFPage::clone()
{
    // The found content goes along as a field, so it is not written into the copy as well.
    const std::optional<QByteArray> data = makeDocument()->dataRepresentation(false);
    SmartPDFDocument::Ptr copy = data ? SmartPDFDocument::fromData(*data) : nullptr;
    SmartPDFPage::Ptr page = copy ? copy->page(0) : nullptr;
    if (!page) {
        MuraLogger::verbose(QStringLiteral("Problems cloning page"));
        return shared_from_this();
    }
    page->debug = debug;
    page->textRotation = textRotation;
    page->foundPage = foundPage;
    return page;
}

// Makes a one-page document whose page is as large as image.size(), in points, whatever the pixel
// count. The pixels go in by the first way that works: the image's own JPEG bytes untouched, a new
// JPEG if a quality is given, or raw samples. Null is returned for an image without content or
// with a size that is zero, negative, NaN or infinite.
SmartPDFPage::Ptr SmartPDFPage::fromImage(const Image& image, const PageImageOptions& options)
{
    const QSizeF size = image.size();
    if (!image.hasRepresentation() || !(size.width() > 0) || !(size.height() > 0) || !std::isfinite(size.width())
        || !std::isfinite(size.height()))
        return nullptr;
    try {
        QPDF pdf;
        pdf.emptyPDF();
        QPDFObjectHandle xobject = QPDFObjectHandle::newStream(&pdf);
        QPDFObjectHandle dict = xobject.getDict();
        dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
        dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
        dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));

        QByteArray jpeg = image.jpegData();
        const std::optional<JpegHeader> header = jpeg.isEmpty() ? std::nullopt : readJpegHeader(jpeg);
        // Only one and three components are taken over, as only DeviceGray and DeviceRGB are
        // written below; a four-component JPEG is encoded anew or stored as samples.
        if (!header || (header->components != 1 && header->components != 3))
            jpeg.clear();
        if (jpeg.isEmpty() && options.compressionQuality)
            jpeg = smartDataForJPGRepresentation(image, *options.compressionQuality).value_or(QByteArray());
        // Read again, because the bytes may be newly encoded. Width, height and colour space must
        // match the JPEG stream, not the image object.
        const std::optional<JpegHeader> encoded = jpeg.isEmpty() ? std::nullopt : readJpegHeader(jpeg);
        if (encoded) {
            dict.replaceKey("/Width", QPDFObjectHandle::newInteger(encoded->width));
            dict.replaceKey("/Height", QPDFObjectHandle::newInteger(encoded->height));
            dict.replaceKey("/ColorSpace",
                            QPDFObjectHandle::newName(encoded->components == 1 ? "/DeviceGray" : "/DeviceRGB"));
            xobject.replaceStreamData(jpeg.toStdString(), QPDFObjectHandle::newName("/DCTDecode"),
                                      QPDFObjectHandle::newNull());
        } else {
            // Lossless: the samples as they are, compressed by the writer. Transparency is laid
            // over white, as the page would show it.
            const bool gray = image.pixels().isGrayscale();
            QImage pixels = image.pixels();
            if (pixels.hasAlphaChannel()) {
                QImage flat(pixels.size(), QImage::Format_RGB888);
                flat.fill(Qt::white);
                QPainter painter(&flat);
                painter.drawImage(0, 0, pixels);
                painter.end();
                pixels = flat;
            }
            pixels = pixels.convertToFormat(gray ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
            // QImage pads each row to a multiple of 4 bytes, while PDF wants rows packed: 5 RGB
            // pixels use 15 bytes of a 16-byte row. Hence the copy row by row.
            const int bytesPerRow = pixels.width() * (gray ? 1 : 3);
            std::string samples;
            samples.reserve(static_cast<size_t>(bytesPerRow) * static_cast<size_t>(pixels.height()));
            for (int y = 0; y < pixels.height(); ++y)
                samples.append(reinterpret_cast<const char*>(pixels.constScanLine(y)),
                               static_cast<size_t>(bytesPerRow));
            dict.replaceKey("/Width", QPDFObjectHandle::newInteger(pixels.width()));
            dict.replaceKey("/Height", QPDFObjectHandle::newInteger(pixels.height()));
            dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName(gray ? "/DeviceGray" : "/DeviceRGB"));
            xobject.replaceStreamData(samples, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
        }

        // An image is drawn into the unit square, which the matrix stretches to the page. A 612 by
        // 792 image gives "q 612.0000 0 0 792.0000 0 0 cm /Im0 Do Q"; fixed notation is needed
        // because PDF numbers have no exponent.
        const QString content =
            QStringLiteral("q %1 0 0 %2 0 0 cm /Im0 Do Q\n").arg(size.width(), 0, 'f', 4).arg(size.height(), 0, 'f', 4);
        QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        page.replaceKey("/MediaBox",
                        QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(0, 0, size.width(), size.height())));
        QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
        xobjects.replaceKey("/Im0", xobject);
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/XObject", xobjects);
        page.replaceKey("/Resources", resources);
        page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content.toStdString()));
        QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
        const std::optional<QByteArray> bytes = writeSinglePage(pdf);
        if (!bytes)
            return nullptr;
        auto source = PdfSource::open(*bytes);
        if (!source || source.value()->pageCount() != 1)
            return nullptr;
        return std::make_shared<SmartPDFPage>(source.value(), 0);
    } catch (const std::exception& e) {
        MuraLogger::warning(QStringLiteral("#pdf cannot make a page from an image: ") + QString::fromUtf8(e.what()));
        return nullptr;
    }
}

Result<QImage, SmartPDFPageError> SmartPDFPage::makeBitmap(int pixelsWide, int pixelsHigh)
{
    if (pixelsWide <= 0 || pixelsHigh <= 0 || pixelsWide > maxBitmapSide || pixelsHigh > maxBitmapSide
        || qint64(pixelsWide) * pixelsHigh > maxBitmapPixels)
        return Failure{SmartPDFPageError::cannotCreateBitmap};
    QImage bitmap(pixelsWide, pixelsHigh, QImage::Format_RGB32);
    if (bitmap.isNull())
        return Failure{SmartPDFPageError::cannotCreateBitmap};
    bitmap.fill(Qt::white);
    return bitmap;
}

// Renders the whole media box, turned as shown, into exactly the pixels asked for. Each axis gets
// its own resolution: 1224 pixels over 612 points make 144 dpi. The limits are tested before
// Poppler is called, because it allocates a bitmap of its own.
Result<QImage, SmartPDFPageError> SmartPDFPage::renderBitmap(int pixelsWide, int pixelsHigh) const
{
    const QSizeF drawn = drawnSize();
    const double width = drawn.width();
    const double height = drawn.height();
    if (pixelsWide <= 0 || pixelsHigh <= 0 || pixelsWide > maxBitmapSide || pixelsHigh > maxBitmapSide
        || qint64(pixelsWide) * pixelsHigh > maxBitmapPixels)
        return Failure{SmartPDFPageError::cannotCreateBitmap};
    if (!(width > 0) || !(height > 0))
        return Failure{SmartPDFPageError::cannotGetPageAndContext};
    const double xres = pixelsWide * 72.0 / width;
    const double yres = pixelsHigh * 72.0 / height;
    QImage rendered;
    {
        const auto lock = m_source->lock();
        Poppler::Page* page = m_source->popplerPage(m_index);
        if (!page)
            return Failure{SmartPDFPageError::cannotGetPageAndContext};
        // Poppler applies the rotation in the source by itself, so only the difference is passed:
        // 90 in the source and 180 shown ask for a quarter turn.
        rendered = page->renderToImage(xres, yres, -1, -1, -1, -1, popplerRotation(m_rotation - m_sourceRotation));
    }
    if (rendered.isNull())
        return Failure{SmartPDFPageError::cannotGetPageAndContext};
    // Poppler draws the crop box and rounds its size; the bitmap is the media box at exactly the
    // size asked for.
    const bool sameBox = m_cropBox == m_mediaBox;
    if (sameBox && rendered.width() == pixelsWide && rendered.height() == pixelsHigh)
        return rendered;
    auto bitmap = makeBitmap(pixelsWide, pixelsHigh);
    if (!bitmap)
        return bitmap;
    // Where the crop box stands in the media box, in points from the top-left corner of the page
    // as shown, that is after the page's turn.
    const double u = m_cropBox.x() - m_mediaBox.x();
    const double v = m_mediaBox.bottom() - m_cropBox.bottom();
    const double cw = m_cropBox.width();
    const double ch = m_cropBox.height();
    QPointF offset(u, v);
    // The two margins that end up left and top depend on the turn. Take a media box 600 by 800 at
    // 0 and a crop box 400 by 700 at (100, 30): u is 100, v is 70. At 90 the old bottom margin,
    // 800 - 70 - 700 = 30, is on the left and the old left margin on top, so the offset is (30,
    // 100); at 144 dpi it becomes pixel (60, 200).
    switch (m_rotation) {
    case 90: offset = QPointF(m_mediaBox.height() - v - ch, u); break;
    case 180: offset = QPointF(m_mediaBox.width() - u - cw, m_mediaBox.height() - v - ch); break;
    case 270: offset = QPointF(v, m_mediaBox.width() - u - cw); break;
    default: break;
    }
    offset = QPointF(offset.x() * xres / 72.0, offset.y() * yres / 72.0);
    QPainter painter(&bitmap.value());
    painter.drawImage(offset, rendered);
    painter.end();
    return bitmap;
}

Result<Image, SmartPDFPageError> SmartPDFPage::renderImage(int dpi) const
{
    const QSizeF drawn = drawnSize();
    const double width = drawn.width();
    const double height = drawn.height();
    const double wide = width * dpi / 72.0;
    const double high = height * dpi / 72.0;
    // Written as a negated condition so that NaN is refused too, and placed before the casts,
    // which are defined only for values that fit an int. The casts cut off: 595 points at 150 dpi
    // are 1239.58 and give 1239 pixels.
    if (!(wide >= 1 && high >= 1 && wide <= maxBitmapSide && high <= maxBitmapSide))
        return Failure{SmartPDFPageError::cannotCreateBitmap};
    auto bitmap = renderBitmap(static_cast<int>(wide), static_cast<int>(high));
    if (!bitmap)
        return Failure{bitmap.error()};
    return Image(std::move(bitmap).value(), QSizeF(width, height));
}

Image SmartPDFPage::thumbnail72DPI(QSizeF size) const
{
    const QSizeF drawn = drawnSize();
    const double width = drawn.width();
    const double height = drawn.height();
    if (!(width > 0) || !(height > 0) || !(size.width() > 0) || !(size.height() > 0))
        return Image();
    // The smaller ratio keeps the proportions: 600 by 800 into 100 by 100 gives 0.125, so 75 by
    // 100. At least one pixel per side remains for very narrow pages.
    const double fit = std::min(size.width() / width, size.height() / height);
    const int wide = std::max(1, static_cast<int>(width * fit));
    const int high = std::max(1, static_cast<int>(height * fit));
    auto bitmap = renderBitmap(wide, high);
    if (!bitmap)
        return Image();
    return Image(std::move(bitmap).value(), QSizeF(wide, high));
}

std::optional<QTransform> SmartPDFPage::textRotationTransform(int textRotation, const QRectF& bounds)
{
    const int r = textRotation % 360;
    if (r == 0)
        return std::nullopt;
    const QPointF mid = bounds.center();
    // QTransform applies the last call to a point first: it is moved so that the centre is the
    // origin, transformed, and moved back.
    QTransform t;
    t.translate(mid.x(), mid.y());
    t.rotate(r);
    if (r == 180 || r == -180)
        t.scale(1, 1);
    else if (bounds.width() != 0 && bounds.height() != 0)
        t.scale(bounds.width() / bounds.height(), bounds.height() / bounds.width());
    t.translate(-mid.x(), -mid.y());
    return t;
}

// The page goes down as a picture and the invisible text over it. Each part has its own save and
// restore, so the text's turn does not reach the picture. If rendering fails, the text is still
// drawn.
void SmartPDFPage::draw(QPainter& painter, int dpi)
{
    const QRectF box(QPointF(0, 0), drawnSize());
    painter.save();
    if (auto image = renderImage(dpi))
        painter.drawImage(box, image->pixels());
    painter.restore();

    painter.save();
    // The painter's y axis points down, so the turn that the PDF space makes counter-clockwise
    // is a negative angle here.
    if (const auto transform = textRotationTransform(-textRotation, box))
        painter.setTransform(*transform, true);
    if (UserDefaults::standard().boolForKey(QStringLiteral("debug")))
        debug = true;
    drawInvisibleText(painter, box);
    painter.restore();
}

// The handler runs while the source is locked, so it must not wait for another thread that needs
// the same source. The leading :: picks the free function instead of the member of the same name.
Result<void, PDFReadError> SmartPDFPage::extractImages(const ImageHandler& handler) const
{
    const auto lock = m_source->lock();
    return ::extractImages(m_source->pageObject(m_index), handler);
}

// Three results are possible: a failure if the walk fails, an empty value if no image can be
// decoded, or the image. Decoding starts after the walk, largest first, and stops at the first
// success, so the images behind it stay undecoded.
Result<std::optional<Image>, PDFReadError> SmartPDFPage::largestEmbeddedImage() const
{
    std::vector<ExtractedImage> found;
    const auto walked =
        extractImages([&](const ExtractedImage& extracted, const QString&) { found.push_back(extracted); });
    if (!walked)
        return Failure{walked.error()};
    // Largest first; among equals the one the walk met first.
    std::stable_sort(found.begin(), found.end(),
                     [](const ExtractedImage& a, const ExtractedImage& b) { return a.pixelArea() > b.pixelArea(); });
    for (const ExtractedImage& extracted : found)
        if (std::optional<Image> image = imageFromExtracted(extracted))
            return image;
    return std::optional<Image>();
}

// Gives a resolution only to a page that looks like a scan: its largest image has the page's
// proportions within 3 percent. Long side is compared with long side, so an image lying on its
// side fits as well. Example: 2480 by 3508 pixels on 595 by 842 points have ratios 1.4145 and
// 1.4151, and 3508 * 72 / 842 is about 300 dpi. Results outside 150 to 600 are dropped.
std::optional<double> SmartPDFPage::scanResolution() const
{
    const QSizeF points = m_mediaBox.size();
    const auto scan = largestEmbeddedImage();
    if (!scan || !*scan || points.isEmpty())
        return std::nullopt;
    const double longPixels = std::max((*scan)->pixelsWide(), (*scan)->pixelsHigh());
    const double shortPixels = std::min((*scan)->pixelsWide(), (*scan)->pixelsHigh());
    const double longPoints = std::max(points.width(), points.height());
    const double shortPoints = std::min(points.width(), points.height());
    const double proportions = longPoints / shortPoints;
    if (shortPixels <= 0 || std::abs(longPixels / shortPixels - proportions) > 0.03 * proportions)
        return std::nullopt;
    const double dpi = longPixels * 72.0 / longPoints;
    if (dpi < 150 || dpi > 600)
        return std::nullopt;
    return dpi;
}

// Returns the images in the order of the walk and leaves out those that cannot be decoded. A
// failed walk is logged, and what was found before it is still returned.
QList<Image> SmartPDFPage::extractEmbeddedImages() const
{
    QList<Image> images;
    const auto walked = extractImages([&](const ExtractedImage& extracted, const QString&) {
        if (std::optional<Image> image = imageFromExtracted(extracted))
            images.append(std::move(*image));
    });
    if (!walked)
        MuraLogger::warning(QStringLiteral("Error ") + describe(walked.error()));
    return images;
}

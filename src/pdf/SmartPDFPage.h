#pragma once

#include "foundation/Result.h"
#include "pdf/EmbeddedImages.h"
#include "pdf/Image.h"
#include "pdf/SmartFoundContent.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <qpdf/QPDFObjectHandle.hh>

#include <memory>
#include <mutex>
#include <optional>

class PdfSource;
class QPainter;
class QPDF;
class QPDFPageObjectHelper;
class SmartPDFDocument;

// Why a page could not be rendered. Only the first two are raised; the others are kept for
// callers that name them.
enum class SmartPDFPageError {
    cannotCreateBitmap,
    cannotGetPageAndContext,
    couldNotOpenPageDictionary,
    couldNotReadResources,
    cannotCopyData,
};
QString describe(SmartPDFPageError error);

// The boxes of a page that callers ask for.
enum class PdfDisplayBox { mediaBox, cropBox };

// An annotation of a page: its dictionary in the file it was read from. Written into every file
// the page goes into, copied over from its source.
struct PdfAnnotation
{
    std::shared_ptr<const PdfSource> source;
    QPDFObjectHandle object;
};

// One line of a page's text layer: its text, where it stands in the page string and its box (in
// the found-content space: unrotated page, points, top-left origin).
struct PdfTextLine
{
    QString text;
    qsizetype start = 0;
    qsizetype length = 0;
    QRectF bounds;
};

// Options of a page made from an image.
struct PageImageOptions
{
    // Encode the pixels as JPEG at this quality (0 to 1) instead of losslessly. An image that
    // carries its JPEG bytes is embedded as those bytes whatever this says.
    std::optional<double> compressionQuality;
};

// A page of a PDF document.
//
// Identity. A page is a shared object (SmartPDFPage::Ptr) and the pointer is its identity: a
// document lists page objects, and the same object can be removed from one document and inserted
// into another, or taken out and put back by undo, and stays the same object with the same fields.
// Its content never changes: it points into the parsed file it came from (PdfSource, shared by the
// pages of that file), and writing a document copies each page's content from its own source, so
// a page keeps its content when it moves and its source outlives the document it was read with.
// What the engine changes on a page lives on the page object: rotation, text rotation, found
// content, extra annotations. `id` is free for callers: the page meta records of the editable model
// carry an id of their own, and the model finds a meta's page by the meta's id and the page object
// beside it, never by position in a file. A clone is a new object (and gets no id).
//
// Fields are read while a page is drawn or written; callers finish setting them before they hand
// the page on, as they do with the platform's pages.
class SmartPDFPage : public std::enable_shared_from_this<SmartPDFPage>
{
public:
    using Ptr = std::shared_ptr<SmartPDFPage>;

    // Page `index` of a parsed file; for documents.
    SmartPDFPage(std::shared_ptr<const PdfSource> source, int index);
    // A page of the image's size in points showing the image. Nothing when the image has no
    // pixels or a zero size.
    static Ptr fromImage(const Image& image, const PageImageOptions& options = {});

    SmartPDFPage(const SmartPDFPage&) = delete;
    SmartPDFPage& operator=(const SmartPDFPage&) = delete;
    virtual ~SmartPDFPage();

    std::optional<QString> id;
    // Draw the invisible text layer visibly; only ever switched on.
    bool debug = false;
    // Rotation of the text layer only, in degrees, about the centre of the drawn box.
    int textRotation = 0;
    // Words and boxes of the page in the found page's own space.
    std::optional<SmartFoundPage> foundPage;

    // The page's rotation in degrees, one of 0, 90, 180, 270; other values are brought to these.
    int rotation() const { return m_rotation; }
    void setRotation(int degrees);
    // The rotation written in the file the page came from.
    int sourceRotation() const { return m_sourceRotation; }

    // Bounds of a box in the page's unrotated space (PDF points). An empty rectangle when the page
    // has none; a missing crop box is the media box.
    QRectF bounds(PdfDisplayBox box) const;
    // The media box's size as the page is shown: turned by the rotation.
    QSizeF drawnSize() const;

    // The whole text of the page's text layer: the words of each line separated by blanks, the
    // lines by line feeds. Nothing when the page has no text.
    std::optional<QString> string() const;
    // The lines of the page string in its order, untrimmed, with their ranges and boxes.
    QList<PdfTextLine> textLines() const;
    // The box around the characters of a range of the page string (found-content space); nothing
    // when the range holds no character with a box.
    std::optional<QRectF> boundsOfRange(qsizetype start, qsizetype length) const;

    // Annotations of the source page and those added since, in order.
    QList<PdfAnnotation> annotations() const;
    void addAnnotation(const PdfAnnotation& annotation);

    // Text extraction into the found-content model; boxes in the unrotated space, top-left origin.
    SmartFoundPage extractFoundPage() const;
    SmartFoundPage extractFoundWords() const;

    // A new document holding only this page.
    std::shared_ptr<SmartPDFDocument> makeDocument();
    // The PDF bytes of that document: the page's own single-page data.
    std::optional<QByteArray> dataRepresentation();
    // An independent page made by writing this one out and reading it back, carrying debug,
    // textRotation and foundPage but no id; this page itself when that fails.
    Ptr clone();

    // The page content (without the text layer) at `dpi`: an image of the page's rotated size in
    // points with dpi / 72 pixels per point.
    Result<Image, SmartPDFPageError> renderImage(int dpi) const;
    // An empty white bitmap, refused when either side is not positive or the area is beyond what
    // the engine renders.
    static Result<QImage, SmartPDFPageError> makeBitmap(int pixelsWide, int pixelsHigh);
    // The page content drawn into a bitmap of that size.
    Result<QImage, SmartPDFPageError> renderBitmap(int pixelsWide, int pixelsHigh) const;
    // A thumbnail of the page that fits `size` with its own proportions, one pixel per point
    // (72 dpi whatever the screen's scale).
    Image thumbnail72DPI(QSizeF size) const;

    // Draws the page at `dpi` into the painter, the content unrotated by textRotation, then the
    // text layer turned by it (visible only in debug mode).
    void draw(QPainter& painter, int dpi);
    // The transform that turns the text layer by textRotation about the centre of `bounds`;
    // nothing when there is nothing to turn.
    static std::optional<QTransform> textRotationTransform(int textRotation, const QRectF& bounds);

    // The text layer: drawn (visible in debug mode) into a painter whose space is the page's box
    // in points, and written over the page when a document is written.
    void drawInvisibleText(QPainter& painter, const QRectF& bounds) const;
    void writeInvisibleText(QPDF& target, QPDFPageObjectHelper& page) const;

    // The images stored in the page's resources, as images: raw samples at 0.24 points per pixel
    // (300 per inch), encoded streams decoded from their bytes.
    QList<Image> extractEmbeddedImages() const;
    // The embedded image with the largest pixel area that decodes, as extractEmbeddedImages()
    // gives it: the scan of a scanned page. Nothing when the page has none; the page's own
    // errors as they are.
    Result<std::optional<Image>, PDFReadError> largestEmbeddedImage() const;
    // The resolution (pixels per inch) of the scan this page is: its largest image stands over the
    // whole page, with the page's proportions, at 150 to 600 pixels per inch. Nothing for a page
    // of another kind.
    std::optional<double> scanResolution() const;
    // Walks the images stored in the page's resources (errors of the page itself end the walk).
    Result<void, PDFReadError> extractImages(const ImageHandler& handler) const;

    // The file and page this page reads from; for the writer.
    const std::shared_ptr<const PdfSource>& source() const { return m_source; }
    int sourceIndex() const { return m_index; }

private:
    struct Text;
    const Text& text() const;

    std::shared_ptr<const PdfSource> m_source;
    int m_index = 0;
    int m_rotation = 0;
    int m_sourceRotation = 0;
    QRectF m_mediaBox;
    QRectF m_cropBox;
    QList<PdfAnnotation> m_addedAnnotations;
    mutable std::once_flag m_textOnce;
    mutable std::unique_ptr<Text> m_text;
};

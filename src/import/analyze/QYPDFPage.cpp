/*
 * Turns a PDF page into normalised lines and one joined text. The constructor runs work(), which
 * sets the size flags, converts the page's lines to bottom-left coordinates and hands them to
 * joinVisualLines. That call sorts `lines` in place and groups them by height into visual lines.
 * originalRangeForRange later walks the same list to lead a position back to the page text.
 */
#include "import/analyze/QYPDFPage.h"

#include "foundation/SoftAssert.h"

#include <algorithm>
#include <cmath>

namespace {

const QString kAssertion = QStringLiteral("An important assertion did fail. Please send this error.");

// Vertical bands meet when they share height, as rectangles (0, y, 1, h) do.
bool bandsMeet(double y1, double h1, double y2, double h2)
{
    return h1 > 0 && h2 > 0 && y1 < y2 + h2 && y2 < y1 + h1;
}

} // namespace

QYPDFPage::QYPDFPage(SmartPDFPage::Ptr page, qint64 number) : pdfPage(std::move(page)), pageNumber(number)
{
    SOFT_ASSERT(pdfPage != nullptr, kAssertion);
    SOFT_ASSERT(number >= 0, kAssertion);
    // Runs even after a failed assertion; work() copes with a missing page.
    work();
}

QString QYPDFPage::normalizePDFString(const QString& text)
{
    // Replacing one character by one keeps the length, so an offset in the normalised line is also
    // an offset in its raw text. Line breaks become blanks, which leaves the line feed free as the
    // separator between visual lines.
    QString out = text;
    for (QChar& c : out) {
        switch (c.unicode()) {
        case 0x0000:
        case 0x00A0:
        case 0x1680:
        case 0x180E:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
        case u'\n':
        case u'\r':
        case 0xFFFC: c = u' '; break;
        case 0x2011:
        case 0x2043:
        case 0x2012:
        case 0x2013:
        case 0x2014:
        case 0x2022: c = u'-'; break;
        case u'`':
        case 0x2018:
        case 0x2019: c = u'\''; break;
        case 0x201C:
        case 0x201D: c = u'"'; break;
        default:
            if (c.unicode() >= 0x2000 && c.unicode() <= 0x200A)
                c = u' ';
        }
    }
    return out;
}

bool QYPDFPage::isLetterSize(double width, double height)
{
    // Ordering the sides makes the test independent of orientation. A page of 612 × 792 fails,
    // since 842 − 792 = 50.
    const double shortSide = std::min(width, height);
    const double longSide = std::max(width, height);
    return std::abs(std::abs(shortSide) - 595) < 47.6 && std::abs(std::abs(longSide) - 842) < 47.6;
}

QString QYPDFPage::joinVisualLines(QList<QYPDFLine>& lines)
{
    std::stable_sort(lines.begin(), lines.end(), [](const QYPDFLine& a, const QYPDFLine& b) {
        const QRectF ra = a.bbox();
        const QRectF rb = b.bbox();
        return ra.y() != rb.y() ? ra.y() > rb.y() : ra.x() < rb.x();
    });
    QStringList visual;
    QList<QYPDFLine> group;
    bool bounded = false;
    double bandY = 0;
    double bandH = 0;
    auto close = [&] {
        if (group.isEmpty())
            return;
        // The group arrived sorted by height first, so it needs its own order from left to right;
        // pieces with equal x keep the higher one first.
        std::stable_sort(group.begin(), group.end(),
                         [](const QYPDFLine& a, const QYPDFLine& b) { return a.bbox().x() < b.bbox().x(); });
        QStringList parts;
        for (const QYPDFLine& line : group)
            parts << line.string();
        visual << parts.join(u' ');
        group.clear();
    };
    for (const QYPDFLine& line : lines) {
        const QRectF box = line.bbox();
        // Touching bands don't meet, and a box without height meets nothing, so it forms a visual
        // line of its own.
        if (!bounded || bandsMeet(bandY, bandH, box.y(), box.height())) {
            if (bounded) {
                // The band shrinks to the height all members share, which keeps a chain of
                // overlapping boxes from pulling in the next line. After 704–716 and 700–712 it is
                // 704–712, so a box at 690–702 starts a new line although it overlaps the second.
                const double top = std::min(bandY + bandH, box.y() + box.height());
                bandY = std::max(bandY, box.y());
                bandH = top - bandY;
            } else {
                bandY = box.y();
                bandH = box.height();
                bounded = true;
            }
            group.append(line);
        } else {
            close();
            bandY = box.y();
            bandH = box.height();
            group.append(line);
        }
    }
    // The last group has no successor to close it.
    close();
    return visual.join(u'\n');
}

bool QYPDFPage::work()
{
    const QRectF media = pdfPage ? pdfPage->bounds(PdfDisplayBox::mediaBox) : QRectF();
    const double w = media.width();
    const double h = media.height();
    letter = isLetterSize(w, h);
    // A square page, and a missing one with both sides 0, is not landscape.
    landscape = std::max(w, h) != h;
    // Cleared before the early returns, so a repeated call neither doubles the lines nor leaves
    // old text behind.
    lines.clear();
    m_string.clear();
    if (!pdfPage)
        return false;
    const std::optional<QString> pageText = pdfPage->string();
    if (!pageText || pageText->isEmpty())
        return false;
    for (const PdfTextLine& line : pdfPage->textLines()) {
        // On a page 842 high, a box 12 high whose top lies 100 down gets y = 842 − 100 − 12 = 730.
        const QRectF& topLeft = line.bounds;
        // Boxes come with the origin at the top left; the lines keep the page's own, at the bottom left.
        const QRectF box(topLeft.x(), h - topLeft.y() - topLeft.height(), topLeft.width(), topLeft.height());
        lines.append(QYPDFLine(normalizePDFString(line.text), {line.start, line.length}, box));
    }
    m_string = joinVisualLines(lines);
    return true;
}

QYPDFLine::Range QYPDFPage::originalRangeForRange(QYPDFLine::Range range) const
{
    qsizetype sum = 0;
    for (const QYPDFLine& line : lines) {
        const QString text = line.string();
        const qsizetype start = sum;
        // The extra one stands for the blank or line feed that follows a line.
        sum += text.size() + 1;
        // With "Foo" at 100 and "Bar baz" at 50 in the page text, location 5 falls in the second
        // line, which starts at 4, and gives 50 + 1 = 51. A location on the separator gives the
        // position just past its line.
        if (sum > range.location)
            return {line.range().location + std::clamp<qsizetype>(range.location - start, 0, text.size()),
                    range.length};
    }
    return {-1, 0};
}

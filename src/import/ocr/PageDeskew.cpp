#include "import/ocr/PageDeskew.h"

#include "foundation/MuraLogger.h"

#include <leptonica/allheaders.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

namespace {

struct PixDeleter
{
    void operator()(PIX* pix) const { pixDestroy(&pix); }
};
using PixPtr = std::unique_ptr<PIX, PixDeleter>;

PixPtr greyPix(const QImage& grey)
{
    PixPtr pix(pixCreate(grey.width(), grey.height(), 8));
    if (!pix)
        return nullptr;
    l_uint32* data = pixGetData(pix.get());
    const int wpl = pixGetWpl(pix.get());
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        l_uint32* line = data + static_cast<qsizetype>(y) * wpl;
        for (int x = 0; x < grey.width(); ++x)
            SET_DATA_BYTE(line, x, row[x]);
    }
    return pix;
}

QImage greyImage(PIX* pix)
{
    QImage image(static_cast<int>(pixGetWidth(pix)), static_cast<int>(pixGetHeight(pix)), QImage::Format_Grayscale8);
    if (image.isNull())
        return image;
    const l_uint32* data = pixGetData(pix);
    const int wpl = pixGetWpl(pix);
    for (int y = 0; y < image.height(); ++y) {
        uchar* row = image.scanLine(y);
        const l_uint32* line = data + static_cast<qsizetype>(y) * wpl;
        for (int x = 0; x < image.width(); ++x)
            row[x] = static_cast<uchar>(GET_DATA_BYTE(line, x));
    }
    return image;
}

} // namespace

PageDeskew::PageDeskew(const QImage& bitmap) : m_straight(bitmap)
{
    if (bitmap.isNull() || bitmap.width() < 64 || bitmap.height() < 64)
        return;
    const QImage grey =
        bitmap.format() == QImage::Format_Grayscale8 ? bitmap : bitmap.convertToFormat(QImage::Format_Grayscale8);
    PixPtr pix = greyPix(grey);
    if (!pix)
        return;
    PixPtr binary(pixConvertTo1(pix.get(), 130));
    l_float32 angle = 0;
    l_float32 confidence = 0;
    // Below this confidence the measure is no better than a guess (Leptonica's own deskew uses it).
    constexpr l_float32 kLeastConfidence = 3.0F;
    if (!binary || pixFindSkew(binary.get(), &angle, &confidence) != 0 || confidence < kLeastConfidence)
        return;
    if (!(std::abs(angle) >= kLeastSkew && std::abs(angle) <= kLargestSkew))
        return;
    // The angle found is the turn that straightens the page (clockwise positive); the page keeps
    // its size, so that both turn about the same centre.
    PixPtr turned(pixRotate(pix.get(), static_cast<l_float32>(angle * std::numbers::pi / 180.0), L_ROTATE_AREA_MAP,
                            L_BRING_IN_WHITE, 0, 0));
    if (!turned)
        return;
    QImage straight = greyImage(turned.get());
    if (straight.isNull())
        return;
    MuraLogger::debug(QStringLiteral("#ocr Page straightened by %1 degrees").arg(-angle, 0, 'f', 2));
    m_straight = std::move(straight);
    m_skew = -angle;
}

QRect PageDeskew::onScannedPage(const QRect& box) const
{
    if (m_skew == 0)
        return box;
    // The scan is the straight page turned about its centre by the skew (clockwise on the page,
    // whose y runs down).
    const double radians = m_skew * std::numbers::pi / 180.0;
    const QPointF centre(m_straight.width() / 2.0, m_straight.height() / 2.0);
    const QPointF d = QRectF(box).center() - centre;
    const QPointF moved(centre.x() + d.x() * std::cos(radians) - d.y() * std::sin(radians),
                        centre.y() + d.x() * std::sin(radians) + d.y() * std::cos(radians));
    return QRect(qRound(moved.x() - box.width() / 2.0), qRound(moved.y() - box.height() / 2.0), box.width(),
                 box.height());
}

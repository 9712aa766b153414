#include "pdf/Image.h"

#include "pdf/JpegHeader.h"

#include <QBuffer>
#include <QImageReader>

#include <leptonica/allheaders.h>

namespace {

// A decoded image larger than this is refused: the bytes come from outside. It holds an A4 page
// scanned at 1200 dpi.
constexpr qint64 maxDecodedPixels = 150'000'000;

// Qt reads no JPEG 2000, which scans embedded in PDFs often are, and refuses images beyond 128 MB
// of pixels, which a colour page scanned at 600 dpi is. Leptonica decodes both; the size the
// header states is checked first.
std::optional<QImage> decodeWithLeptonica(const QByteArray& data, QSize declared)
{
    if (const std::optional<JpegHeader> header = readJpeg2000Header(data))
        declared = QSize(header->width, header->height);
    if (!declared.isValid() || qint64(declared.width()) * declared.height() > maxDecodedPixels)
        return std::nullopt;
    PIX* pix = pixReadMem(reinterpret_cast<const l_uint8*>(data.constData()), static_cast<size_t>(data.size()));
    if (!pix)
        return std::nullopt;
    PIX* rgb = pixConvertTo32(pix);
    pixDestroy(&pix);
    if (!rgb)
        return std::nullopt;
    const int width = static_cast<int>(pixGetWidth(rgb));
    const int height = static_cast<int>(pixGetHeight(rgb));
    QImage image(width, height, QImage::Format_RGB32);
    if (!image.isNull()) {
        const l_uint32* words = pixGetData(rgb);
        const l_int32 wpl = pixGetWpl(rgb);
        for (int y = 0; y < height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < width; ++x) {
                l_int32 r = 0, g = 0, b = 0;
                extractRGBValues(words[static_cast<ptrdiff_t>(y) * wpl + x], &r, &g, &b);
                line[x] = qRgb(r, g, b);
            }
        }
    }
    pixDestroy(&rgb);
    if (image.isNull())
        return std::nullopt;
    return image;
}

} // namespace

Image::Image(QImage pixels, QSizeF size) : m_pixels(std::move(pixels)), m_size(size)
{
}

Image Image::fromPixels(QImage pixels, double dpi)
{
    const double scale = dpi > 0 ? 72.0 / dpi : 1.0;
    const QSizeF size(pixels.width() * scale, pixels.height() * scale);
    return Image(std::move(pixels), size);
}

std::optional<Image> Image::decode(const QByteArray& data)
{
    if (data.isEmpty())
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize declared = reader.size();
    if (declared.isValid() && qint64(declared.width()) * declared.height() > maxDecodedPixels)
        return std::nullopt;
    const bool jpeg = reader.format() == "jpeg" || reader.format() == "jpg";
    QImage pixels = reader.read();
    if (pixels.isNull()) {
        std::optional<QImage> decoded = decodeWithLeptonica(data, declared);
        if (!decoded)
            return std::nullopt;
        Image image = fromPixels(std::move(*decoded));
        if (jpeg)
            image.setJpegData(data);
        return image;
    }
    // Files without a stated resolution come back with Qt's default density.
    static const int defaultDensity = QImage(1, 1, QImage::Format_RGB32).dotsPerMeterX();
    double dpi = pixels.dotsPerMeterX() * 0.0254;
    if (dpi < 1.0 || pixels.dotsPerMeterX() == defaultDensity)
        dpi = 72.0;
    Image image = fromPixels(std::move(pixels), dpi);
    if (jpeg)
        image.setJpegData(data);
    return image;
}

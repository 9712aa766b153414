#include "pdf/Image.h"

#include <QBuffer>
#include <QImageReader>

namespace {

// A decoded image larger than this is refused: the bytes come from outside.
constexpr qint64 maxDecodedPixels = 200'000'000;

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
    if (pixels.isNull())
        return std::nullopt;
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

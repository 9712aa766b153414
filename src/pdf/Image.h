#pragma once

#include <QByteArray>
#include <QImage>
#include <QSizeF>

#include <optional>

// An image as the PDF engine hands it around: pixels (its one representation, which may be
// missing) and the size in points at which they are shown, so that the resolution is the ratio of
// the two. An image that came from JPEG bytes keeps them, so that a page made from it embeds the
// bytes as they are instead of encoding the pixels again.
class Image
{
public:
    Image() = default;
    // Pixels shown at `size` points.
    Image(QImage pixels, QSizeF size);
    // Pixels shown at `dpi` dots per inch.
    static Image fromPixels(QImage pixels, double dpi = 72.0);
    // Decodes PNG, JPEG and the other formats Qt reads. The size in points follows the resolution
    // the file states, 72 dpi when it states none. Nothing when the bytes do not decode.
    static std::optional<Image> decode(const QByteArray& data);

    bool hasRepresentation() const { return !m_pixels.isNull(); }
    const QImage& pixels() const { return m_pixels; }
    QSizeF size() const { return m_size; }
    void setSize(QSizeF size) { m_size = size; }
    int pixelsWide() const { return m_pixels.width(); }
    int pixelsHigh() const { return m_pixels.height(); }

    // The JPEG bytes the pixels were decoded from, when they were.
    const QByteArray& jpegData() const { return m_jpeg; }
    void setJpegData(QByteArray data) { m_jpeg = std::move(data); }

private:
    QImage m_pixels;
    QSizeF m_size;
    QByteArray m_jpeg;
};

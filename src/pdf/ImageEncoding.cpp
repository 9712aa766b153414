/*
 * Encodes the pixels of an Image as JPEG, JPEG 2000 or PNG, and derives turned or resized images
 * from it. JPEG and PNG go through encode() and Qt's writer, JPEG 2000 through Leptonica; both
 * lossy formats are first flattened onto white. The encoders work from the pixels and do not
 * consult the JPEG bytes an Image may carry. They return nothing when there are no pixels or the
 * writing fails. Resizing touches only the size in points, so it changes the resolution and not
 * the pixels.
 */
#include "pdf/ImageEncoding.h"

#include "foundation/MuraLogger.h"
#include "pdf/SmartImageMeta.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>
#include <QLocale>
#include <QPainter>

#include <leptonica/allheaders.h>

#include <cmath>

namespace {

// JPEG cannot store transparency, so see-through areas are given a defined colour here. Opaque
// images come back sharing their pixels, and a null image passes through for encode() to turn
// down.
QImage overWhite(const QImage& pixels)
{
    if (!pixels.hasAlphaChannel())
        return pixels;
    QImage flat(pixels.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, pixels);
    painter.end();
    return flat;
}

// A negative quality leaves the writer at its own default, which is what the PNG callers use.
std::optional<QByteArray> encode(const QImage& pixels, const char* format, int quality = -1)
{
    if (pixels.isNull())
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0)
        writer.setQuality(quality);
    if (!writer.write(pixels))
        return std::nullopt;
    return bytes;
}

// Rounds because products can fall just short of the whole number: 0.29 * 100 is slightly below 29
// and would be cut to 28. Values outside 0 to 1 are clamped.
int percent(double quality)
{
    return static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100.0));
}

// Only logs; the encoding goes ahead with the value percent() clamps. The negated test also
// catches NaN, for which both comparisons are false.
void checkQuality(double quality)
{
    if (!(quality > 0 && quality <= 1))
        MuraLogger::warning(QStringLiteral("Only values between >0 and <=1 allowed, received ")
                            + QString::number(quality));
}

} // namespace

QString describe(SmartImageMetaMode mode)
{
    switch (mode) {
    case SmartImageMetaMode::undefined: return QStringLiteral("undefined");
    case SmartImageMetaMode::png: return QStringLiteral("png");
    case SmartImageMetaMode::jpg: return QStringLiteral("jpg");
    case SmartImageMetaMode::jpg2000: return QStringLiteral("jpg2000");
    case SmartImageMetaMode::tiff: return QStringLiteral("tiff");
    }
    // Reached only by a value that is none of the enumerators. Having no default label lets
    // compilers warn about a case that was left out.
    return {};
}

// Uses the width alone and rounds to a whole number: 2480 pixels shown 595.2 points wide give 300.
// Without pixels or a positive width the answer is 72, which also avoids dividing by zero.
double smartDPI(const Image& image)
{
    if (!image.hasRepresentation() || !(image.size().width() > 0))
        return 72.0;
    return std::round(image.pixelsWide() * 72.0 / image.size().width());
}

std::optional<QByteArray> smartDataForJPGRepresentation(const Image& image, double quality)
{
    checkQuality(quality);
    return encode(overWhite(image.pixels()), "jpeg", percent(quality));
}

std::optional<QByteArray> smartDataForJPG2000(const Image& image, double quality)
{
    if (!image.hasRepresentation())
        return std::nullopt;
    const QImage rgb = overWhite(image.pixels()).convertToFormat(QImage::Format_RGB32);
    PIX* pix = pixCreate(rgb.width(), rgb.height(), 32);
    if (!pix)
        return std::nullopt;
    l_uint32* data = pixGetData(pix);
    const l_int32 wpl = pixGetWpl(pix);
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        l_uint32* out = data + static_cast<ptrdiff_t>(y) * wpl;
        // Repacks each pixel, since Leptonica keeps red in the top byte of its word where QRgb
        // keeps alpha; copying whole lines would mix up the channels.
        for (int x = 0; x < rgb.width(); ++x)
            composeRGBPixel(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), out + x);
    }
    l_uint8* bytes = nullptr;
    size_t size = 0;
    // Leptonica's quality is a signal-to-noise target: lossy from about 27 (rough) to 45 (fine),
    // lossless at 100. Small images take fewer resolution levels than the usual five.
    const l_int32 snr =
        quality >= 1.0 ? 100 : static_cast<l_int32>(std::lround(27 + std::clamp(quality, 0.0, 1.0) * 18));
    // Each level halves the image, so the shorter side sets the limit: 5 pixels give floor(log2 5)
    // + 1 = 3 levels, and 16 or more give the full 5. The inner max keeps log2 away from zero.
    const int smaller = std::min(rgb.width(), rgb.height());
    const l_int32 levels = std::clamp(static_cast<int>(std::floor(std::log2(std::max(smaller, 1)))) + 1, 1, 5);
    // Leptonica returns 0 on success, so a nonzero result means failure in spite of the type's
    // name.
    const l_ok failed = pixWriteMemJp2k(&bytes, &size, pix, snr, levels, 0, 0);
    pixDestroy(&pix);
    if (failed || !bytes)
        return std::nullopt;
    // The constructor copies the bytes, so Leptonica's buffer can and must be released with its
    // own function afterwards.
    QByteArray result(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
    lept_free(bytes);
    return result;
}

std::optional<QByteArray> smartDataForPNG(const Image& image)
{
    return encode(image.pixels(), "png");
}

// Writes 16 bits per channel and keeps transparency, so the result usually differs in size from
// that of smartDataForPNG().
std::optional<QByteArray> smartCIDataForPNG(const Image& image)
{
    if (!image.hasRepresentation())
        return std::nullopt;
    QImage wide = image.pixels().convertToFormat(QImage::Format_RGBA64);
    // Labels the pixels as sRGB without converting their values. The image passed in is
    // unaffected, as Qt detaches shared pixels before the change.
    wide.setColorSpace(QColorSpace(QColorSpace::SRgb));
    return encode(wide, "png");
}

std::optional<QByteArray> smartCIDataForJPG(const Image& image, double quality)
{
    if (!image.hasRepresentation())
        return std::nullopt;
    QImage srgb = overWhite(image.pixels());
    srgb.setColorSpace(QColorSpace(QColorSpace::SRgb));
    return encode(srgb, "jpeg", percent(quality));
}

// Encodes exactly as smartDataForJPGRepresentation() does, but without the warning about a quality
// out of range.
std::optional<QByteArray> smartDataForJPGDestination(const Image& image, double quality)
{
    return encode(overWhite(image.pixels()), "jpeg", percent(quality));
}

std::optional<QImage> smartCGImage(const Image& image)
{
    if (!image.hasRepresentation())
        return std::nullopt;
    return image.pixels();
}

std::optional<QImage> smartCIImage(const Image& image)
{
    return smartCGImage(image);
}

// Turns clockwise in quarter steps. The result is a new Image sized at one point per pixel and
// without JPEG bytes, so an earlier size in points is not carried over; with no quarter turn the
// image returns unchanged.
Image smartImageWithRotation(const Image& image, int rotation)
{
    // Both divisions truncate toward zero and keep the sign: 450 gives 1, -90 gives -1, and 45
    // gives 0. That is why the tests below pair 1 with -3 and 2 with -2, leaving 3 and -1 for the
    // last branch.
    const int q = (rotation % 360) / 90;
    MuraLogger::verbose(QStringLiteral("level ") + QString::number(q));
    if (q == 0)
        return image;
    // Goes only into the log; the turning itself uses degrees.
    int orientation = 1;
    int degrees = 0;
    if (q == 1 || q == -3) {
        MuraLogger::verbose(QStringLiteral("right"));
        orientation = 6;
        degrees = 90;
    } else if (q == 2 || q == -2) {
        MuraLogger::verbose(QStringLiteral("down"));
        orientation = 3;
        degrees = 180;
    } else {
        MuraLogger::verbose(QStringLiteral("left"));
        orientation = 8;
        degrees = 270;
    }
    MuraLogger::verbose(QStringLiteral("orientation ") + QString::number(orientation));
    if (!image.hasRepresentation())
        return image;
    QImage turned = image.pixels().transformed(QTransform().rotate(degrees));
    const QSizeF size(turned.width(), turned.height());
    return Image(std::move(turned), size);
}

Image imageToSize(const Image& image, QSizeF size)
{
    if (!image.hasRepresentation()) {
        MuraLogger::warning(QStringLiteral("No representation found"));
        return image;
    }
    // The copy shares the pixels and keeps any JPEG bytes, which stay valid because only the shown
    // size changes.
    Image resized = image;
    resized.setSize(size);
    return resized;
}

// Shrinks an image to fit a box, keeping its proportions, and never enlarges it. A 1000 x 2000
// point image in 210 x 297 mm (about 595 x 842 points) gets the factor 0.421 and becomes about 421
// x 842.
Image imageToMillimeterSize(const Image& image, QSizeF millimeters)
{
    const QSizeF points = millimeters * (72.0 / 25.4);
    const QSizeF size = image.size();
    if (!(size.width() > 0) || !(size.height() > 0))
        return image;
    // Expects the box in portrait form and lays it on its side for images that are wide or square.
    const QSizeF box = size.height() > size.width() ? points : points.transposed();
    const double factor = std::min(box.width() / size.width(), box.height() / size.height());
    // Compares whole percents, so a factor such as 0.996 counts as fitting and the image may stay
    // about half a percent too large.
    if (std::round(factor * 100.0) >= 100.0)
        return image;
    return imageToSize(image, size * factor);
}

// A missing count reads as zero bytes, which is how a failed encoding appears in the dump. Units
// are powers of 1000, with the number written as the system locale does.
QString formattedByteCount(std::optional<qint64> count)
{
    return QLocale::system().formattedDataSize(count.value_or(0), 1, QLocale::DataSizeSIFormat);
}

// Runs five complete encodings just to measure them, so it is costly on large scans.
void dumpImageInfo(const Image& image, double quality)
{
    auto sizeOf = [](const std::optional<QByteArray>& data) {
        return formattedByteCount(data ? std::optional<qint64>(data->size()) : std::nullopt);
    };
    const QString q = QString::number(quality);
    QString text =
        QStringLiteral("\n\nImage visual size=(%1, %2)").arg(image.size().width()).arg(image.size().height());
    text += QStringLiteral("\n  NSBitmap  PNG=") + sizeOf(smartDataForPNG(image)) + QStringLiteral(", JPG/") + q
            + QStringLiteral("=") + sizeOf(smartDataForJPGRepresentation(image, quality));
    text += QStringLiteral("\n  CoreImage PNG=") + sizeOf(smartCIDataForPNG(image)) + QStringLiteral(", JPG/") + q
            + QStringLiteral("=") + sizeOf(smartCIDataForJPG(image, quality));
    text += QStringLiteral("\n  CGImage   JPG/") + q + QStringLiteral("=")
            + sizeOf(smartDataForJPGDestination(image, quality));
    if (image.hasRepresentation())
        text += QStringLiteral("\n  Representation visual size=(%1, %2), pixels=(%3, %4); dpi=%5")
                    .arg(image.size().width())
                    .arg(image.size().height())
                    .arg(image.pixelsWide())
                    .arg(image.pixelsHigh())
                    .arg(smartDPI(image));
    MuraLogger::info(text);
}

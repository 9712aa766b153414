/*
 * Turns the bytes of an image file into images that own their pixels. The leading bytes decide the
 * way: data not identified as TIFF is offered to Image::decode first, while TIFF and whatever that
 * decoder refuses go to Leptonica. There the header is measured before any pixel is decoded, and
 * each picture is widened to 32 bits and copied into a QImage, so nothing returned depends on
 * Leptonica's memory.
 */
#include "import/ocr/ScanImages.h"

#include "foundation/MuraLogger.h"

#include <leptonica/allheaders.h>

#include <memory>

namespace {

struct PixDeleter
{
    // pixDestroy gives up one reference and nulls the pointer it is handed, which here is only the
    // by-value parameter.
    void operator()(PIX* pix) const { pixDestroy(&pix); }
};
struct PixaDeleter
{
    void operator()(PIXA* pixa) const { pixaDestroy(&pixa); }
};
using PixPtr = std::unique_ptr<PIX, PixDeleter>;
using PixaPtr = std::unique_ptr<PIXA, PixaDeleter>;

bool isTiff(int format)
{
    return L_FORMAT_IS_TIFF(format);
}

// The pixels of `pix` as a Qt image at its resolution (72 dpi when it states none).
std::optional<Image> imageOf(PIX* pix)
{
    // The product is taken in 64 bits: 50,000 by 50,000 is 2,500,000,000, more than a 32-bit int
    // holds. The header check yields a single size, so each page of a TIFF is measured again here.
    if (!pix || qint64(pixGetWidth(pix)) * pixGetHeight(pix) > ScanImages::kMaxPixels)
        return std::nullopt;
    PixPtr rgb(pixConvertTo32(pix));
    if (!rgb)
        return std::nullopt;
    const int width = pixGetWidth(rgb.get());
    const int height = pixGetHeight(rgb.get());
    QImage pixels(width, height, QImage::Format_RGB32);
    if (pixels.isNull())
        return std::nullopt;
    const l_uint32* data = pixGetData(rgb.get());
    const int wordsPerLine = pixGetWpl(rgb.get());
    for (int y = 0; y < height; ++y) {
        const l_uint32* line = data + qsizetype(y) * wordsPerLine;
        auto* target = reinterpret_cast<QRgb*>(pixels.scanLine(y));
        // Leptonica keeps a pixel as 0xRRGGBBxx in one word.
        for (int x = 0; x < width; ++x)
            target[x] = qRgb(int(line[x] >> 24), int((line[x] >> 16) & 0xff), int((line[x] >> 8) & 0xff));
    }
    const int dpi = pixGetXRes(pix);
    return Image::fromPixels(std::move(pixels), dpi > 0 ? dpi : 72.0);
}

QList<Image> readWithLeptonica(const QByteArray& data)
{
    const auto* bytes = reinterpret_cast<const l_uint8*>(data.constData());
    const auto size = static_cast<size_t>(data.size());
    l_int32 format = IFF_UNKNOWN, width = 0, height = 0, bitsPerSample = 0, samples = 0, colourMap = 0;
    if (pixReadHeaderMem(bytes, size, &format, &width, &height, &bitsPerSample, &samples, &colourMap) != 0
        || qint64(width) * height > ScanImages::kMaxPixels)
        return {};
    QList<Image> images;
    if (isTiff(format)) {
        PixaPtr pages(pixaReadMemMultipageTiff(bytes, size));
        const int count = pages ? pixaGetCount(pages.get()) : 0;
        for (int i = 0; i < count; ++i) {
            // L_CLONE gives a counted reference to the array's own picture, so the PixPtr and the
            // array each release their own.
            PixPtr page(pixaGetPix(pages.get(), i, L_CLONE));
            if (std::optional<Image> image = imageOf(page.get()))
                images.append(std::move(*image));
        }
    } else {
        PixPtr pix(pixReadMem(bytes, size));
        if (std::optional<Image> image = imageOf(pix.get()))
            images.append(std::move(*image));
    }
    return images;
}

} // namespace

QList<Image> ScanImages::read(const QByteArray& data)
{
    if (data.isEmpty())
        return {};
    l_int32 format = IFF_UNKNOWN;
    const bool known = findFileFormatBuffer(reinterpret_cast<const l_uint8*>(data.constData()), &format) == 0;
    // Image::decode gives one image at most, so a TIFF skips it to keep all its pages.
    if (!(known && isTiff(format))) {
        if (std::optional<Image> image = Image::decode(data))
            return {std::move(*image)};
    }
    QList<Image> images = readWithLeptonica(data);
    if (images.isEmpty())
        MuraLogger::warning(QStringLiteral("#ocr The image data cannot be read"));
    return images;
}

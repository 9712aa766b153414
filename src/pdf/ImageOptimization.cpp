/*
 * Shrinks page images by resampling them to a squeeze mode's resolution and keeping the smaller of
 * a PNG and a JPEG encoding, and prepares the images that text recognition reads. The page
 * overload of the reduction renders first, then hands the picture to the image overload, which
 * resamples, encodes, compares and decodes the winner. For recognition, one function picks the
 * source, one draws the page and one works out how many pixels it gets. Nothing is kept between
 * calls, but a page may be turned while it is rendered, and looking up the images it draws takes
 * the lock of its source.
 */
#include "pdf/ImageOptimization.h"

#include "pdf/ImageEncoding.h"
#include "pdf/PdfSource.h"
#include "pdf/SmartPDFPage.h"
#include "pdf/SmartPDFPageMeta.h"

#include "foundation/MuraLogger.h"

#include <algorithm>
#include <cmath>

namespace {

QString describeResult(const SmartImageMeta& meta)
{
    return QStringLiteral("SmartImageMeta(image: %1 x %2 pt, %3 x %4 px, count: %5, mode: %6)")
        .arg(meta.image.size().width())
        .arg(meta.image.size().height())
        .arg(meta.image.pixelsWide())
        .arg(meta.image.pixelsHigh())
        .arg(meta.count)
        .arg(describe(meta.mode));
}

SmartImageMeta logged(SmartImageMeta meta)
{
    MuraLogger::verbose(QStringLiteral("Result ") + describeResult(meta));
    return meta;
}

} // namespace

std::optional<SmartImageMeta> optimizeImage(const SmartPDFPage& page, const SmartPDFSqueezeMode& squeeze)
{
    auto rendered = page.renderImage(static_cast<int>(squeeze.dpi));
    if (!rendered) {
        MuraLogger::warning(QStringLiteral("Error ") + describe(rendered.error()));
        return std::nullopt;
    }
    return optimizeImage(*rendered, &squeeze);
}

SmartImageMeta optimizeImage(const Image& image, const SmartPDFSqueezeMode* squeeze)
{
    if (!squeeze)
        return logged(SmartImageMeta{image});

    const double dpi = smartDPI(image);
    MuraLogger::info(QStringLiteral("DPI %1 > %2").arg(dpi).arg(squeeze->dpi));
    // Only a strictly higher resolution is resampled, so no image is blown up: 1700 pixels over
    // 612 points are 200 dpi and become 1275 under a mode of 150, while an image at 100 dpi passes
    // as it is.
    const Image img =
        dpi > static_cast<double>(squeeze->dpi) ? smartImageTransform(image, double(squeeze->dpi)) : image;

    const std::optional<QByteArray> png = smartDataForPNG(img);
    // The mode states its quality in percent, the encoder takes a fraction: 60 becomes 0.6.
    const std::optional<QByteArray> jpg = smartDataForJPGRepresentation(img, double(squeeze->quality) / 100.0);
    if (!png || !jpg)
        return logged(SmartImageMeta{img});

    // PNG first, so that it stays on equal counts.
    const QByteArray* best = nullptr;
    SmartImageMetaMode bestMode = SmartImageMetaMode::undefined;
    for (auto [mode, bytes] : {std::pair{SmartImageMetaMode::png, &*png}, std::pair{SmartImageMetaMode::jpg, &*jpg}}) {
        MuraLogger::verbose(QStringLiteral("Size %1 = %2").arg(describe(mode)).arg(bytes->size()));
        if (!best || bytes->size() < best->size()) {
            best = bytes;
            bestMode = mode;
        }
    }
    // The result carries the pixels of the winning bytes, JPEG losses included. If they cannot be
    // decoded, the image from before encoding goes out with the same count and mode.
    std::optional<Image> decoded = Image::decode(*best);
    if (!decoded)
        return logged(SmartImageMeta{img, best->size(), bestMode});
    // The pixels of the smaller encoding, shown at the size of the input.
    decoded->setSize(img.size());
    return logged(SmartImageMeta{*decoded, best->size(), bestMode});
}

Image smartImageTransform(const Image& image, double dpi)
{
    // Cut to whole pixels, so a side shorter than one pixel gives 0 and the image comes back as it
    // was.
    const int pixelsWide = static_cast<int>(image.size().width() * dpi / 72.0);
    const int pixelsHigh = static_cast<int>(image.size().height() * dpi / 72.0);
    if (!image.hasRepresentation() || pixelsWide <= 0 || pixelsHigh <= 0) {
        MuraLogger::info(QStringLiteral("Error getting the image"));
        return image;
    }
    // No alpha: the pixels are drawn over nothing, as on a page.
    QImage pixels = image.pixels()
                        .convertToFormat(QImage::Format_RGB32)
                        .scaled(pixelsWide, pixelsHigh, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (pixels.isNull()) {
        MuraLogger::info(QStringLiteral("Error getting the image"));
        return image;
    }
    return Image(std::move(pixels), image.size());
}

std::optional<Image> smartOCRImage(const SmartPDFPageMeta& meta)
{
    if (meta.originalImage) {
        MuraLogger::verbose(QStringLiteral("Use original image with dpi=%1").arg(smartDPI(*meta.originalImage)));
        return smartImageWithRotation(*meta.originalImage, meta.rotation);
    }
    if (meta.originalPage) {
        MuraLogger::verbose(QStringLiteral("Use original page"));
        SmartPDFPage& page = *meta.originalPage;
        // The page is turned in place for the rendering and put back afterwards; whoever uses the
        // same page meanwhile sees it turned.
        const int rotation = page.rotation();
        page.setRotation(rotation + meta.rotation);
        Image image = smartOCRPageImage(page);
        page.setRotation(rotation);
        return image;
    }
    MuraLogger::warning(QStringLiteral("No matching original found!"));
    return std::nullopt;
}

double ocrPageImageSide(QSizeF size)
{
    // The floor gives 4266.7 pixels for an 842 point page as well as for an empty size; a 2000
    // point page gets 8333.3.
    return std::max({size.width(), size.height(), 1024.0}) * 300.0 / 72.0;
}

double ocrPageImageSide(const SmartPDFPage& page)
{
    const double least = ocrPageImageSide(QSizeF());
    // Drawing a scan at another resolution resamples its pixels, and the engine then misreads
    // small figures it reads right on the scan itself ("7,91" as "291").
    if (const std::optional<double> dpi = page.scanResolution()) {
        const QSizeF points = page.bounds(PdfDisplayBox::mediaBox).size();
        // A scan has only the upper bound, not the floor: 842 points at 300 dpi give 3508 pixels,
        // fewer than the least side of other pages.
        return std::min(std::round(*dpi * std::max(points.width(), points.height()) / 72.0), 2 * least);
    }
    const double side = std::min(ocrPageImageSide(page.bounds(PdfDisplayBox::mediaBox).size()), 2 * least);
    // The longer side of the largest image the page itself draws.
    long long pixels = 0;
    if (!page.source())
        return side;
    try {
        // Held until the try block ends, as the objects below belong to the shared source.
        const auto lock = page.source()->lock();
        QPDFObjectHandle resources = page.source()->pageObject(page.sourceIndex()).getKey("/Resources");
        QPDFObjectHandle xobjects = resources.isDictionary() ? resources.getKey("/XObject") : QPDFObjectHandle();
        if (xobjects.isDictionary()) {
            for (const std::string& key : xobjects.getKeys()) {
                QPDFObjectHandle xobject = xobjects.getKey(key);
                if (!xobject.isStream() || !xobject.getDict().getKey("/Subtype").isNameAndEquals("/Image"))
                    continue;
                // Either side may be the longer one, so both count. Images inside forms are not
                // looked at.
                for (const char* length : {"/Width", "/Height"})
                    if (QPDFObjectHandle value = xobject.getDict().getKey(length); value.isInteger())
                        pixels = std::max(pixels, value.getIntValue());
            }
        }
    } catch (const std::exception&) {
        // An unreadable structure: the page's size alone.
    }
    // A 1728 point page asks for 7200 pixels; if its largest image is 2304 pixels long, the floor
    // of 4266.7 wins over the image and then over the 7200.
    return pixels > 0 ? std::min(side, std::max(double(pixels), least)) : side;
}

Image smartOCRPageImage(SmartPDFPage& page)
{
    const double side = ocrPageImageSide(page);
    const Image thumbnail = page.thumbnail72DPI(QSizeF(side, side));
    // Goes through PNG, which is lossless, and back; if either step fails, the thumbnail itself is
    // the result.
    const std::optional<QByteArray> png = smartDataForPNG(thumbnail);
    if (!png)
        return thumbnail;
    std::optional<Image> decoded = Image::decode(*png);
    return decoded ? *decoded : thumbnail;
}

#include "import/ocr/PageImageMaker.h"

#include "pdf/ImageOptimization.h"
#include "pdf/PdfSource.h"
#include "pdf/SmartPDFPageMeta.h"

#include "foundation/MuraLogger.h"

std::optional<PageImageMaker> PageImageMaker::forRecord(const SmartPDFPageMeta& record)
{
    PageImageMaker maker;
    maker.m_rotation = record.rotation;
    if (record.originalImage) {
        maker.m_image = record.originalImage;
        return maker;
    }
    if (record.originalPage) {
        maker.m_source = record.originalPage->source();
        maker.m_pageIndex = record.originalPage->sourceIndex();
        maker.m_pageRotation = record.originalPage->rotation();
        return maker;
    }
    return std::nullopt;
}

Image PageImageMaker::make() const
{
    SmartPDFPageMeta own;
    own.rotation = m_rotation;
    if (m_image) {
        own.originalImage = m_image;
        return smartOCRImage(own).value_or(Image());
    }
    // A reader of the page's file for this image alone: the bytes are shared, not copied.
    auto reader = PdfSource::open(m_source->bytes());
    if (!reader) {
        MuraLogger::warning(QStringLiteral("#ocr The page's file did not open again: ") + describe(reader.error()));
        return Image();
    }
    MuraLogger::verbose(QStringLiteral("Use original page"));
    SmartPDFPage page(std::move(*reader), m_pageIndex);
    page.setRotation(m_pageRotation + m_rotation);
    // smartOCRPageImage() without its trip through PNG bytes and back: that gives the same pixels
    // and costs twice the rendering.
    const double side = ocrPageImageSide(page);
    return page.thumbnail72DPI(QSizeF(side, side));
}

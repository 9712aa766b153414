#pragma once

#include "pdf/Image.h"

#include <memory>
#include <optional>

class PdfSource;
struct SmartPDFPageMeta;

// Makes the image that text recognition of a page record runs on (smartOCRImage), on whatever
// thread recognises the page, so that the pages of a document are made at once instead of one
// after the other. The parsed file a page comes from may be used by one thread at a time only, and
// making the image turns the page for a moment; so a page's image is rendered from a reader of
// its file of its own, never from the record's page object, which other threads may be using.
class PageImageMaker
{
public:
    // Takes what the record's image is made from; on the thread that drives the record's model.
    // Nothing when the record has neither an original image nor an original page.
    static std::optional<PageImageMaker> forRecord(const SmartPDFPageMeta& record);

    // The image, as smartOCRImage gives it for the record; on any thread. An image without
    // pixels when the page's file does not open again or the page does not render.
    Image make() const;

private:
    PageImageMaker() = default;

    std::optional<Image> m_image; // the record's original image; wins over the page
    std::shared_ptr<const PdfSource> m_source;
    int m_pageIndex = 0;
    int m_pageRotation = 0; // the original page's own rotation
    int m_rotation = 0;     // the record's, added to it
};

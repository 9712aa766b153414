#pragma once

#include "pdf/Image.h"
#include "pdf/SmartImageMeta.h"
#include "pdf/SmartPDFSqueezeMode.h"

#include <optional>

class SmartPDFPage;
struct SmartPDFPageMeta;

// Size reduction of page images: a page or an image is brought down to a squeeze mode's
// resolution and encoded both as PNG and as JPEG at the mode's quality; the smaller one wins.
// Everything runs on the caller's thread.

// The page rendered at the mode's resolution and reduced; nothing when it cannot be rendered.
std::optional<SmartImageMeta> optimizeImage(const SmartPDFPage& page, const SmartPDFSqueezeMode& squeeze);

// The image reduced under the mode: resampled when its resolution is above the mode's, then
// re-encoded. Keeps the image's size in points. Without a mode the image comes back unchanged
// with no encoding; so does the resampled image when an encoder gives nothing.
SmartImageMeta optimizeImage(const Image& image, const SmartPDFSqueezeMode* squeeze);

// The image with pixels for `dpi` at the same size in points; the image itself without pixels.
Image smartImageTransform(const Image& image, double dpi);

// The image that text recognition of a page record runs on: its original image turned by the
// record's rotation, else its original page rendered with the rotation added; nothing when the
// record has neither.
std::optional<Image> smartOCRImage(const SmartPDFPageMeta& meta);

// A page rendered for recognition: its longer side at 300 dpi, but never fewer pixels than 1024
// points would have at 300 dpi; a scanned page at its scan's own resolution.
Image smartOCRPageImage(SmartPDFPage& page);
// The longer side of that image in pixels for a page of `size` points.
double ocrPageImageSide(QSizeF size);
// The longer side in pixels `page` is rendered at for recognition: a scanned page (one image over
// the whole page, 150 to 600 pixels per inch) at its scan's own resolution; any other page bounded
// by the images it draws: no longer than the longer side of its largest image (nor shorter than
// 1024 points at 300 dpi), so that a scan whose page states a wrong size (24 inches at 96 pixels
// per inch) is recognised from about its own pixels. Any page at most twice that least side.
double ocrPageImageSide(const SmartPDFPage& page);

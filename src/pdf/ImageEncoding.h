#pragma once

#include "pdf/Image.h"

#include <QByteArray>
#include <QSizeF>
#include <QString>

#include <optional>

// Image primitives of the PDF engine: resolution, encoders, quarter turns and point sizes. The
// encoders answer nothing when they cannot encode and never fail otherwise; the others fall back
// to the image as it was.

// Dots per inch: pixels wide x 72 / width in points, to the nearest whole number; 72 without
// pixels or without a width.
double smartDPI(const Image& image);

// JPEG at a quality from 0 (exclusive) to 1, transparency over white. A quality outside that
// range is logged as a warning and used all the same (brought into 0 to 1).
std::optional<QByteArray> smartDataForJPGRepresentation(const Image& image, double quality);
// JPEG 2000 at a quality from 0 to 1.
std::optional<QByteArray> smartDataForJPG2000(const Image& image, double quality);
std::optional<QByteArray> smartDataForPNG(const Image& image);
// PNG with 16 bits per channel and JPEG, both tagged as sRGB.
std::optional<QByteArray> smartCIDataForPNG(const Image& image);
std::optional<QByteArray> smartCIDataForJPG(const Image& image, double quality);
// JPEG written with the image's alpha dropped over white, quality as given.
std::optional<QByteArray> smartDataForJPGDestination(const Image& image, double quality);
// The pixels; nothing without them.
std::optional<QImage> smartCGImage(const Image& image);
std::optional<QImage> smartCIImage(const Image& image);

// Turned by quarter turns (rotation truncated to a multiple of 90, clockwise for positive
// values); the image itself for no turn or when it has no pixels. The new image measures its
// pixels in points.
Image smartImageWithRotation(const Image& image, int rotation);
// The same pixels at another size in points; the image itself (with a warning) without pixels.
Image imageToSize(const Image& image, QSizeF size);
// Shrunk in points to fit a box given in millimetres (the box turned to the image's orientation);
// the image itself when it fits already.
Image imageToMillimeterSize(const Image& image, QSizeF millimeters);

// A byte count for people ("1.2 MB"); none counts as 0.
QString formattedByteCount(std::optional<qint64> count);
// Logs the sizes of the image's encodings and its representation, for diagnosis.
void dumpImageInfo(const Image& image, double quality);

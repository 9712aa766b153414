#pragma once

#include "pdf/Image.h"

#include <QString>

#include <limits>

// The encoding an image carries.
enum class SmartImageMetaMode { undefined, png, jpg, jpg2000, tiff };
// The case name, as logs show it.
QString describe(SmartImageMetaMode mode);

// The result of reducing one image: the image, the byte length of its chosen encoding and the
// encoding; no encoding chosen is the largest count and `undefined`.
struct SmartImageMeta
{
    Image image;
    qint64 count = std::numeric_limits<qint64>::max();
    SmartImageMetaMode mode = SmartImageMetaMode::undefined;
};

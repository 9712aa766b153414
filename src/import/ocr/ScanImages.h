#pragma once

#include "pdf/Image.h"

#include <QByteArray>
#include <QList>

// The images in the bytes of an imported image file. Qt reads the common formats; TIFF, which Qt
// reads only through an extra plugin, and whatever else Qt cannot read, go through Leptonica, the
// engine's image library. A multi-page TIFF (a scanner's or a fax's pages) gives one image per
// page. Nothing when the bytes hold no readable image, or an image larger than the engine takes.
namespace ScanImages {

inline constexpr qint64 kMaxPixels = 200'000'000;

QList<Image> read(const QByteArray& data);

} // namespace ScanImages

/*
 * Reads the width, height and component count of JPEG and JPEG 2000 data without decoding pixels.
 * The JPEG reader hops from marker to marker by the stated segment lengths until it meets a frame
 * header; the JPEG 2000 reader uses fixed offsets in a bare code stream, or else searches for the
 * image header box. The byte helpers check no bounds, so the size of the data has to be compared
 * before each read.
 */
#include "pdf/JpegHeader.h"

namespace {

int byteAt(const QByteArray& data, qsizetype i)
{
    // A plain char may be signed, and 0xFF would then compare as -1.
    return static_cast<unsigned char>(data[i]);
}

quint32 bigEndian(const QByteArray& data, qsizetype i, int bytes)
{
    quint32 value = 0;
    for (int k = 0; k < bytes; ++k)
        value = (value << 8) | static_cast<quint32>(byteAt(data, i + k));
    return value;
}

} // namespace

std::optional<JpegHeader> readJpegHeader(const QByteArray& data)
{
    if (data.size() < 4 || byteAt(data, 0) != 0xFF || byteAt(data, 1) != 0xD8)
        return std::nullopt;
    qsizetype i = 2;
    while (i + 4 <= data.size()) {
        if (byteAt(data, i) != 0xFF)
            return std::nullopt;
        const int marker = byteAt(data, i + 1);
        if (marker == 0xFF) { // fill byte
            ++i;
            continue;
        }
        // These markers stand alone, with no length field to skip by.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) // end of image, or the scan before any frame header
            return std::nullopt;
        const qsizetype length = bigEndian(data, i + 2, 2);
        if (length < 2)
            return std::nullopt;
        // C4, C8 and CC lie in the range of the frame headers but are none.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // Marker 2, length 2, precision 1, height 2, width 2 and components 1 make 10 bytes.
            if (i + 10 > data.size())
                return std::nullopt;
            JpegHeader header;
            header.height = static_cast<int>(bigEndian(data, i + 5, 2));
            header.width = static_cast<int>(bigEndian(data, i + 7, 2));
            header.components = byteAt(data, i + 9);
            if (header.width <= 0 || header.height <= 0 || header.components <= 0)
                return std::nullopt;
            return header;
        }
        // The length counts its own two bytes but not the marker: 16 at offset 2 leads to offset
        // 20.
        i += 2 + length;
    }
    return std::nullopt;
}

std::optional<JpegHeader> readJpeg2000Header(const QByteArray& data)
{
    JpegHeader header;
    // A bare code stream: SOC then SIZ with the reference grid and the image offset.
    if (data.size() >= 42 && byteAt(data, 0) == 0xFF && byteAt(data, 1) == 0x4F && byteAt(data, 2) == 0xFF
        && byteAt(data, 3) == 0x51) {
        const quint32 xsiz = bigEndian(data, 8, 4);
        const quint32 ysiz = bigEndian(data, 12, 4);
        const quint32 xosiz = bigEndian(data, 16, 4);
        const quint32 yosiz = bigEndian(data, 20, 4);
        if (xsiz <= xosiz || ysiz <= yosiz)
            return std::nullopt;
        // The check above keeps the unsigned difference from wrapping; the cap keeps it positive
        // as an int.
        header.width = static_cast<int>(std::min<quint32>(xsiz - xosiz, 1u << 30));
        header.height = static_cast<int>(std::min<quint32>(ysiz - yosiz, 1u << 30));
        header.components = static_cast<int>(bigEndian(data, 40, 2));
        return header;
    }
    // A file: the image header box holds height, width and the number of components.
    const qsizetype at = data.indexOf("ihdr");
    if (at < 0 || at + 14 > data.size())
        return std::nullopt;
    header.height = static_cast<int>(std::min<quint32>(bigEndian(data, at + 4, 4), 1u << 30));
    header.width = static_cast<int>(std::min<quint32>(bigEndian(data, at + 8, 4), 1u << 30));
    header.components = static_cast<int>(bigEndian(data, at + 12, 2));
    if (header.width <= 0 || header.height <= 0)
        return std::nullopt;
    return header;
}

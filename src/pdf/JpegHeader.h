#pragma once

#include <QByteArray>

#include <optional>

// What the header of a JPEG or JPEG 2000 stream says about its pixels, read without decoding.
struct JpegHeader
{
    int width = 0;
    int height = 0;
    int components = 0;
};

// From the frame header of a JPEG stream; nothing when there is none before the image data.
std::optional<JpegHeader> readJpegHeader(const QByteArray& data);
// From the image header of a JPEG 2000 file or the size marker of a bare code stream.
std::optional<JpegHeader> readJpeg2000Header(const QByteArray& data);

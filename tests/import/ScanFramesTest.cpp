// Pages put together from the frames a scanner backend sends.
#include "import/scanner/ScanFrames.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Frame = ScanFrames::Frame;
using Format = ScanFrames::Format;

Frame frame(Format format, int depth, int pixels, int bytesPerLine, int lines, QByteArray bytes)
{
    Frame made;
    made.format = format;
    made.depth = depth;
    made.pixelsPerLine = pixels;
    made.bytesPerLine = bytesPerLine;
    made.lines = lines;
    made.bytes = std::move(bytes);
    return made;
}

QByteArray words16(std::initializer_list<quint16> values)
{
    QByteArray bytes(int(values.size() * 2), Qt::Uninitialized);
    int at = 0;
    for (quint16 value : values) {
        std::memcpy(bytes.data() + at, &value, 2);
        at += 2;
    }
    return bytes;
}

} // namespace

TEST(ScanFramesTest, EveryFrameFormatBecomesTheSamePixels)
{
    struct Case
    {
        const char* what;
        QList<Frame> frames;
        QImage::Format format;
        QSize size;
        QRgb firstPixel;
        QRgb lastPixel;
    };
    const Case cases[] = {
        // Lines padded beyond their pixels: the padding is no pixel.
        {"grey, 8 bits, padded lines",
         {frame(Format::Gray, 8, 2, 4, 2, QByteArray("\x00\xff\x11\x11\x80\x40\x22\x22", 8))},
         QImage::Format_Grayscale8,
         {2, 2},
         qRgb(0, 0, 0),
         qRgb(0x40, 0x40, 0x40)},
        // A set bit is black, the first pixel in the highest bit.
        {"grey, 1 bit",
         {frame(Format::Gray, 1, 9, 2, 1, QByteArray("\x80\x80", 2))},
         QImage::Format_Mono,
         {9, 1},
         qRgb(0, 0, 0),
         qRgb(0, 0, 0)},
        {"grey, 16 bits",
         {frame(Format::Gray, 16, 2, 4, 1, words16({0, 0xffff}))},
         QImage::Format_Grayscale16,
         {2, 1},
         qRgb(0, 0, 0),
         qRgb(255, 255, 255)},
        {"colour, 8 bits",
         {frame(Format::RGB, 8, 2, 6, 1, QByteArray("\xff\x00\x00\x00\x00\xff", 6))},
         QImage::Format_RGB888,
         {2, 1},
         qRgb(255, 0, 0),
         qRgb(0, 0, 255)},
        {"colour, 16 bits",
         {frame(Format::RGB, 16, 1, 6, 1, words16({0xffff, 0x8080, 0}))},
         QImage::Format_RGBX64,
         {1, 1},
         qRgb(255, 0x80, 0),
         qRgb(255, 0x80, 0)},
        // Three passes, in any order of colours.
        {"three frames",
         {frame(Format::Blue, 8, 2, 2, 1, QByteArray("\x03\x06", 2)),
          frame(Format::Red, 8, 2, 2, 1, QByteArray("\x01\x04", 2)),
          frame(Format::Green, 8, 2, 2, 1, QByteArray("\x02\x05", 2))},
         QImage::Format_RGB888,
         {2, 1},
         qRgb(1, 2, 3),
         qRgb(4, 5, 6)},
        // A hand scanner does not know its lines before the end; a last line cut short is left out.
        {"lines not known",
         {frame(Format::Gray, 8, 1, 1, -1, QByteArray("\x10\x20\x30", 3))},
         QImage::Format_Grayscale8,
         {1, 3},
         qRgb(0x10, 0x10, 0x10),
         qRgb(0x30, 0x30, 0x30)},
        {"more lines announced than sent",
         {frame(Format::Gray, 8, 2, 2, 5, QByteArray("\x10\x20\x30", 3))},
         QImage::Format_Grayscale8,
         {2, 1},
         qRgb(0x10, 0x10, 0x10),
         qRgb(0x20, 0x20, 0x20)},
    };
    for (const Case& c : cases) {
        QString error;
        const QImage page = ScanFrames::assemble(c.frames, 300, &error);
        ASSERT_FALSE(page.isNull()) << c.what << ": " << error.toStdString();
        EXPECT_EQ(page.format(), c.format) << c.what;
        EXPECT_EQ(page.size(), c.size) << c.what;
        EXPECT_EQ(page.pixel(0, 0) & 0xffffff, c.firstPixel & 0xffffff) << c.what;
        EXPECT_EQ(page.pixel(c.size.width() - 1, c.size.height() - 1) & 0xffffff, c.lastPixel & 0xffffff) << c.what;
        // The resolution goes with the page, so that its PDF page gets the paper's size.
        EXPECT_EQ(page.dotsPerMeterX(), 11811) << c.what;
    }
}

TEST(ScanFramesTest, FramesThatMakeNoPageSayWhy)
{
    struct Case
    {
        const char* what;
        QList<Frame> frames;
    };
    const Case cases[] = {
        {"no frame", {}},
        {"no bytes", {frame(Format::Gray, 8, 4, 4, 3, {})}},
        {"lines shorter than their pixels", {frame(Format::RGB, 8, 4, 4, 1, QByteArray(4, 'x'))}},
        {"depth 4", {frame(Format::Gray, 4, 2, 1, 1, QByteArray(1, 'x'))}},
        {"colour in single bits", {frame(Format::RGB, 1, 8, 3, 1, QByteArray(3, 'x'))}},
        {"a colour missing", {frame(Format::Red, 8, 1, 1, 1, "a"), frame(Format::Green, 8, 1, 1, 1, "b")}},
        {"a colour twice",
         {frame(Format::Red, 8, 1, 1, 1, "a"), frame(Format::Red, 8, 1, 1, 1, "b"),
          frame(Format::Blue, 8, 1, 1, 1, "c")}},
        {"colours of different widths",
         {frame(Format::Red, 8, 1, 1, 1, "a"), frame(Format::Green, 8, 2, 2, 1, "bb"),
          frame(Format::Blue, 8, 1, 1, 1, "c")}},
        {"a line of no pixels", {frame(Format::Gray, 8, 0, 0, 1, "a")}},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_TRUE(ScanFrames::assemble(c.frames, 300, &error).isNull()) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
    }
}

#include "import/scanner/ScanFrames.h"

#include <cmath>
#include <cstring>

namespace {

bool fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

// The lines the bytes hold; checks that the frame's figures fit together.
bool checkFrame(const ScanFrames::Frame& frame, int samplesPerPixel, int& lines, QString* error)
{
    if (frame.depth != 1 && frame.depth != 8 && frame.depth != 16)
        return fail(error, QStringLiteral("unsupported sample depth %1").arg(frame.depth));
    if (frame.pixelsPerLine <= 0 || frame.bytesPerLine <= 0)
        return fail(error, QStringLiteral("the device reported an empty line"));
    const qint64 needed = (qint64(frame.pixelsPerLine) * samplesPerPixel * frame.depth + 7) / 8;
    if (needed > frame.bytesPerLine)
        return fail(error, QStringLiteral("a line holds fewer bytes than its pixels need"));
    const qint64 complete = frame.bytes.size() / frame.bytesPerLine;
    lines = frame.lines < 0 ? int(complete) : int(std::min<qint64>(frame.lines, complete));
    if (lines <= 0)
        return fail(error, QStringLiteral("the device sent no image lines"));
    return true;
}

const uchar* lineAt(const ScanFrames::Frame& frame, int y)
{
    return reinterpret_cast<const uchar*>(frame.bytes.constData()) + qint64(y) * frame.bytesPerLine;
}

quint16 sample16(const uchar* line, int index)
{
    quint16 value;
    std::memcpy(&value, line + 2 * index, 2);
    return value;
}

} // namespace

QImage ScanFrames::assemble(const QList<Frame>& frames, int dpi, QString* error)
{
    QImage image;
    if (frames.isEmpty())
        fail(error, QStringLiteral("the device sent no frame"));
    else if (frames.first().format == Format::Gray || frames.first().format == Format::RGB)
        image = single(frames.first(), error);
    else
        image = separate(frames, error);
    if (!image.isNull() && dpi > 0) {
        const int dotsPerMeter = int(std::lround(dpi / 0.0254));
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
    }
    return image;
}

QImage ScanFrames::single(const Frame& frame, QString* error)
{
    const bool rgb = frame.format == Format::RGB;
    int lines = 0;
    if (!checkFrame(frame, rgb ? 3 : 1, lines, error))
        return {};
    const int width = frame.pixelsPerLine;
    if (rgb && frame.depth == 1) {
        fail(error, QStringLiteral("unsupported sample depth 1 in colour"));
        return {};
    }
    QImage image;
    if (frame.depth == 1) {
        // One bit a pixel, the first pixel in the highest bit; a set bit is black.
        image = QImage(width, lines, QImage::Format_Mono);
        image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        const int bytes = (width + 7) / 8;
        for (int y = 0; y < lines; ++y)
            std::memcpy(image.scanLine(y), lineAt(frame, y), bytes);
    } else if (frame.depth == 8) {
        image = QImage(width, lines, rgb ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
        for (int y = 0; y < lines; ++y)
            std::memcpy(image.scanLine(y), lineAt(frame, y), qsizetype(width) * (rgb ? 3 : 1));
    } else if (!rgb) {
        image = QImage(width, lines, QImage::Format_Grayscale16);
        for (int y = 0; y < lines; ++y)
            std::memcpy(image.scanLine(y), lineAt(frame, y), qsizetype(width) * 2);
    } else {
        image = QImage(width, lines, QImage::Format_RGBX64);
        for (int y = 0; y < lines; ++y) {
            const uchar* line = lineAt(frame, y);
            auto* out = reinterpret_cast<QRgba64*>(image.scanLine(y));
            for (int x = 0; x < width; ++x)
                out[x] = qRgba64(sample16(line, 3 * x), sample16(line, 3 * x + 1), sample16(line, 3 * x + 2), 0xffff);
        }
    }
    return image;
}

QImage ScanFrames::separate(const QList<Frame>& frames, QString* error)
{
    const Frame* channel[3] = {nullptr, nullptr, nullptr};
    for (const Frame& frame : frames) {
        const int which = frame.format == Format::Red     ? 0
                          : frame.format == Format::Green ? 1
                          : frame.format == Format::Blue  ? 2
                                                          : -1;
        if (which < 0 || channel[which]) {
            fail(error, QStringLiteral("the device mixed single-colour frames with others"));
            return {};
        }
        channel[which] = &frame;
    }
    if (!channel[0] || !channel[1] || !channel[2]) {
        fail(error, QStringLiteral("a colour frame is missing"));
        return {};
    }
    int lines = 0;
    for (const Frame* frame : channel) {
        int frameLines = 0;
        if (!checkFrame(*frame, 1, frameLines, error))
            return {};
        if (frame->depth == 1 || frame->depth != channel[0]->depth
            || frame->pixelsPerLine != channel[0]->pixelsPerLine) {
            fail(error, QStringLiteral("the colour frames do not match"));
            return {};
        }
        lines = lines == 0 ? frameLines : std::min(lines, frameLines);
    }
    const int width = channel[0]->pixelsPerLine;
    const bool wide = channel[0]->depth == 16;
    QImage image(width, lines, wide ? QImage::Format_RGBX64 : QImage::Format_RGB888);
    for (int y = 0; y < lines; ++y) {
        const uchar* r = lineAt(*channel[0], y);
        const uchar* g = lineAt(*channel[1], y);
        const uchar* b = lineAt(*channel[2], y);
        if (wide) {
            auto* out = reinterpret_cast<QRgba64*>(image.scanLine(y));
            for (int x = 0; x < width; ++x)
                out[x] = qRgba64(sample16(r, x), sample16(g, x), sample16(b, x), 0xffff);
        } else {
            uchar* out = image.scanLine(y);
            for (int x = 0; x < width; ++x) {
                out[3 * x] = r[x];
                out[3 * x + 1] = g[x];
                out[3 * x + 2] = b[x];
            }
        }
    }
    return image;
}

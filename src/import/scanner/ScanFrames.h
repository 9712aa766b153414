#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

// The frames a backend sends for one page, put together into an image. A page is one frame
// (grey or red-green-blue) or three single-colour frames; samples have 1, 8 or 16 bits, and
// 16-bit samples come in the machine's byte order.
class ScanFrames
{
public:
    enum class Format { Gray, RGB, Red, Green, Blue };

    struct Frame
    {
        Format format = Format::Gray;
        int bytesPerLine = 0;
        int pixelsPerLine = 0;
        int lines = -1; // -1: not known before the end (hand scanners): the bytes tell
        int depth = 8;
        QByteArray bytes;
    };

    // The page, or a null image and `error` set when the frames do not make one.
    static QImage assemble(const QList<Frame>& frames, int dpi, QString* error = nullptr);

private:
    static QImage single(const Frame& frame, QString* error);
    static QImage separate(const QList<Frame>& frames, QString* error);
};

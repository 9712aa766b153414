#pragma once

#include <QImage>
#include <QString>

// The image of a payment QR code, drawn by the bundled QR script ("qrcode.bin"). The text goes
// to the script as an argument, never as script source, and only an SVG data URL is taken back:
// nothing is loaded from anywhere else.
class QrCodeImage
{
public:
    // The code of `text` at `pixels` a side; a null image when the script is missing or fails.
    static QImage image(const QString& text, const QString& scriptsFolder, int pixels = 256);
    // The SVG document inside a "data:image/svg+xml" URL; empty for any other URL.
    static QByteArray svgFromDataUrl(const QString& url);
};

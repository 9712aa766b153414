#include "detail/QrCodeImage.h"

#include "import/script/JavascriptApi.h"

#include <QPainter>
#include <QSvgRenderer>
#include <QUrl>

QByteArray QrCodeImage::svgFromDataUrl(const QString& url)
{
    static const QString utf8Prefix = QStringLiteral("data:image/svg+xml;utf8,");
    static const QString base64Prefix = QStringLiteral("data:image/svg+xml;base64,");
    if (url.startsWith(utf8Prefix))
        return QUrl::fromPercentEncoding(url.mid(utf8Prefix.size()).toUtf8()).toUtf8();
    if (url.startsWith(base64Prefix))
        return QByteArray::fromBase64(url.mid(base64Prefix.size()).toLatin1());
    return {};
}

QImage QrCodeImage::image(const QString& text, const QString& scriptsFolder, int pixels)
{
    if (text.isEmpty() || pixels <= 0)
        return {};
    JavascriptApi script(QStringLiteral("qrcode"), QStringLiteral("QR"), scriptsFolder);
    const std::optional<QVariantMap> answer =
        script.call(QStringLiteral("generateHostQR"), {QVariantMap{{QStringLiteral("text"), text}}});
    if (!answer)
        return {};
    const QByteArray svg = svgFromDataUrl(answer->value(QStringLiteral("url")).toString());
    QSvgRenderer renderer(svg);
    if (svg.isEmpty() || !renderer.isValid())
        return {};
    QImage image(pixels, pixels, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

#include "app/OutsideUrl.h"

#include "app/AppIdentity.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace {

OutsideUrl refused(const QString& reason)
{
    OutsideUrl result;
    result.kind = OutsideUrl::Kind::Refused;
    result.reason = reason;
    return result;
}

} // namespace

bool OutsideUrl::isOwnScheme(const QUrl& url)
{
    return AppIdentity::kUrlSchemes.contains(url.scheme(), Qt::CaseSensitive);
}

OutsideUrl OutsideUrl::parse(const QUrl& url)
{
    if (!isOwnScheme(url))
        return {};
    if (!url.isValid())
        return refused(QStringLiteral("the URL is not valid"));
    const QUrlQuery query(url);
    const QString host = url.host();
    if (host == QLatin1String("import")) {
        if (!query.hasQueryItem(QStringLiteral("content")))
            return refused(QStringLiteral("an import without \"content\""));
        const QString encoded = query.queryItemValue(QStringLiteral("content"), QUrl::FullyDecoded);
        if (encoded.size() > kMaxPdfBytes / 3 * 4 + 4)
            return refused(QStringLiteral("the content is larger than ") + QString::number(kMaxPdfBytes)
                           + QStringLiteral(" bytes"));
        // Both alphabets are accepted; a "+" may have become a space on the way.
        QByteArray bytes = encoded.toLatin1().replace(' ', '+');
        const auto options =
            bytes.contains('-') || bytes.contains('_') ? QByteArray::Base64UrlEncoding : QByteArray::Base64Encoding;
        const auto decoded = QByteArray::fromBase64Encoding(bytes, options | QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return refused(QStringLiteral("the content is not base64"));
        if (!decoded.decoded.startsWith("%PDF-"))
            return refused(QStringLiteral("the content is not a PDF"));
        OutsideUrl result;
        result.kind = Kind::Import;
        result.pdf = decoded.decoded;
        return result;
    }
    if (host == QLatin1String("support")) {
        OutsideUrl result;
        result.kind = Kind::Support;
        if (query.hasQueryItem(QStringLiteral("threadId"))) {
            static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
            const QString thread = query.queryItemValue(QStringLiteral("threadId"), QUrl::FullyDecoded);
            if (!plain.match(thread).hasMatch())
                return refused(QStringLiteral("a thread id that is not a plain identifier"));
            result.threadId = thread;
        }
        return result;
    }
    return refused(QStringLiteral("the host \"") + host + QStringLiteral("\" is not served"));
}

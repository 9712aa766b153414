#include "sync/SyncAssetUrl.h"

#include "sync/SyncIdentifier.h"
#include "sync/SyncPackagePath.h"

#include "foundation/DistributedFile.h"
#include "foundation/MuraLogger.h"
#include "foundation/TextUtils.h"

#include <QByteArray>
#include <QDir>
#include <QMap>
#include <QStringList>

#include <limits>

namespace {

QString percentEncoded(const QString& text)
{
    // Keeps exactly the unreserved characters (letters, digits, "-._~"), upper-case hex otherwise.
    return QString::fromLatin1(text.toUtf8().toPercentEncoding());
}

QString percentDecoded(QStringView text)
{
    return mura::decodeUtf8(QByteArray::fromPercentEncoding(text.toLatin1()));
}

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// A text that a URL parser takes: only the characters a URL may hold, and every "%" starts an escape.
bool isUrlText(QStringView text)
{
    static const QString allowed = QStringLiteral("-._~:/?#[]@!$&'()*+,;=%");
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() > 0x7f)
            return false;
        if (c.isLetterOrNumber())
            continue;
        if (!allowed.contains(c))
            return false;
        if (c == u'%' && (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2])))
            return false;
    }
    return true;
}

// The scheme before the first ":", when the text begins with one.
QString schemeOf(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u':')
            return i > 0 ? text.first(i).toString() : QString();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        const bool allowedLater = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
        if (!letter && !(i > 0 && allowedLater))
            return {};
    }
    return {};
}

// An optional sign, then digits, within 64 bits.
std::optional<qint64> parseInteger(QStringView text)
{
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text = text.sliced(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        if (__builtin_mul_overflow(value, 10, &value)
            || (negative ? __builtin_sub_overflow(value, digit, &value) : __builtin_add_overflow(value, digit, &value)))
            return std::nullopt;
    }
    return value;
}

} // namespace

QString assetUrl(const QString& clientId, qint64 index, const AssetInfo& info)
{
    return QStringLiteral("asset:///") + percentEncoded(clientId) + QLatin1Char('/') + QString::number(index)
           + QLatin1Char('/') + percentEncoded(info.name) + QStringLiteral("?t=") + percentEncoded(info.type)
           + QStringLiteral("&s=") + QString::number(info.size) + QStringLiteral("&d=") + percentEncoded(info.checksum);
}

std::optional<AssetUrlInfo> assetInfoFromAssetUrl(const std::optional<QString>& text)
{
    if (!text || text->isEmpty() || !isUrlText(*text))
        return std::nullopt;
    const QString scheme = schemeOf(*text);
    if (scheme != QStringLiteral("asset")) {
        MuraLogger::warning(QStringLiteral("Expected protocol 'asset', found '") + scheme + QLatin1Char('\''));
        return std::nullopt;
    }
    QStringView rest = QStringView(*text).sliced(scheme.size() + 1);
    if (const qsizetype hash = rest.indexOf(u'#'); hash >= 0)
        rest = rest.first(hash);
    QStringView query;
    if (const qsizetype question = rest.indexOf(u'?'); question >= 0) {
        query = rest.sliced(question + 1);
        rest = rest.first(question);
    }
    if (rest.startsWith(u"//")) {
        const qsizetype pathStart = rest.indexOf(u'/', 2);
        rest = pathStart >= 0 ? rest.sliced(pathStart) : QStringView();
    }
    QString path = percentDecoded(rest);
    if (path.startsWith(QStringLiteral("//"))) {
        const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts).mid(2);
        path = QLatin1Char('/') + parts.join(QLatin1Char('/'));
    }
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() < 2) {
        MuraLogger::warning(QStringLiteral("only %1 parts found").arg(parts.size()));
        return std::nullopt;
    }
    AssetUrlInfo info;
    info.clientId = parts[0];
    if (!isSyncIdentifier(info.clientId)) {
        MuraLogger::warning(QStringLiteral("#sync Asset URL with an invalid client id"));
        return std::nullopt;
    }
    const auto index = parseInteger(parts[1]);
    if (!index || *index < 0) {
        MuraLogger::warning(QStringLiteral("index is missing or wrong type"));
        return std::nullopt;
    }
    info.index = *index;
    info.name = parts.mid(2).join(QLatin1Char('/'));

    QMap<QString, QString> items;
    for (const QStringView item : query.split(u'&')) {
        const qsizetype equals = item.indexOf(u'=');
        if (equals < 0)
            items.remove(percentDecoded(item));
        else
            items.insert(percentDecoded(item.first(equals)), percentDecoded(item.sliced(equals + 1)));
    }
    const auto size =
        items.contains(QStringLiteral("s")) ? parseInteger(items.value(QStringLiteral("s"))) : std::nullopt;
    if (!size) {
        MuraLogger::warning(QStringLiteral("Size is missing!"));
        return std::nullopt;
    }
    info.size = *size;
    info.type = items.value(QStringLiteral("t"), kSyncUnknownMimeType);
    if (!items.contains(QStringLiteral("d")))
        MuraLogger::warning(QStringLiteral("Checksum is missing!"));
    info.checksum = items.value(QStringLiteral("d"));
    return info;
}

std::optional<QString> assetFilePath(const QString& packagePath, const QString& clientId, qint64 index,
                                     const QString& extension)
{
    if (!isSyncIdentifier(clientId) || index < 0)
        return std::nullopt;
    const QString package = QDir::cleanPath(packagePath);
    const QString assets = package + QStringLiteral("/assets");
    const QString path = zqDistributedFileURL(assets + QLatin1Char('/') + clientId, index, true, extension);
    if (!syncPathStaysInside(package, path))
        return std::nullopt;
    return path;
}

std::optional<QString> assetFilePathForUrl(const QString& packagePath, const QString& url, const QString& extension)
{
    const auto info = assetInfoFromAssetUrl(url);
    if (!info)
        return std::nullopt;
    return assetFilePath(packagePath, info->clientId, info->index, extension);
}

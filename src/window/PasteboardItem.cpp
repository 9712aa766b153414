#include "window/PasteboardItem.h"

#include "foundation/JsonReader.h"
#include "foundation/JsonWriter.h"

#include <QVariantMap>

QByteArray PasteboardItem::encoded() const
{
    QVariantMap map{{QStringLiteral("fileName"), fileName},
                    {QStringLiteral("r1"), QString::fromLatin1(r1.toBase64())},
                    {QStringLiteral("r2"), QString::fromLatin1(r2.toBase64())},
                    {QStringLiteral("r3"), QString::fromLatin1(r3.toBase64())}};
    if (sourceUrl)
        map.insert(QStringLiteral("sourceUrl"), QString::fromUtf8(sourceUrl->toEncoded()));
    return jsonData(map);
}

std::optional<PasteboardItem> PasteboardItem::decoded(const QByteArray& bytes)
{
    const auto value = parseJson(bytes);
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = value->toMap();
    const auto text = [&](const char* key) -> std::optional<QString> {
        const QVariant v = map.value(QString::fromLatin1(key));
        if (v.typeId() != QMetaType::QString)
            return std::nullopt;
        return v.toString();
    };
    const auto name = text("fileName");
    const auto r1 = text("r1");
    const auto r2 = text("r2");
    const auto r3 = text("r3");
    if (!name || !r1 || !r2 || !r3)
        return std::nullopt;
    const auto data = [](const QString& base64) {
        return QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    };
    const auto d1 = data(*r1), d2 = data(*r2), d3 = data(*r3);
    if (!d1 || !d2 || !d3)
        return std::nullopt;
    PasteboardItem item{*name, std::nullopt, *d1, *d2, *d3};
    if (map.contains(QStringLiteral("sourceUrl"))) {
        const auto url = text("sourceUrl");
        if (!url)
            return std::nullopt;
        item.sourceUrl = QUrl::fromEncoded(url->toUtf8());
    }
    return item;
}

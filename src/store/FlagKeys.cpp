#include "store/FlagKeys.h"

#include "foundation/JsonReader.h"

#include <QVariantMap>

#include <string_view>

namespace flagkeys {

QStringList members(QByteArrayView json)
{
    if (json.isEmpty())
        return {};
    const JsonResult<QVariant> parsed = parseJson(json);
    if (!parsed || parsed->typeId() != QMetaType::QVariantMap)
        return {};
    const QVariantMap map = parsed->toMap();
    QStringList keys;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QVariant& v = it.value();
        bool set = false;
        if (v.typeId() == QMetaType::Bool)
            set = v.toBool();
        else if (v.typeId() == QMetaType::LongLong && (v.toLongLong() == 0 || v.toLongLong() == 1))
            set = v.toLongLong() == 1;
        else
            return {}; // one value of another kind spoils the whole object
        if (set)
            keys.append(it.key());
    }
    return keys;
}

bool contains(QByteArrayView json, QStringView key)
{
    if (json.isEmpty())
        return false;
    // Without escapes in the text, a key is spelt out byte for byte, so a text that does not hold
    // the key's bytes cannot have it as a member; most documents are answered here without parsing.
    const std::string_view text(json.data(), size_t(json.size()));
    if (text.find('\\') == std::string_view::npos) {
        const QByteArray utf8 = key.toUtf8();
        if (text.find(std::string_view(utf8.constData(), size_t(utf8.size()))) == std::string_view::npos)
            return false;
    }
    return members(json).contains(key);
}

qsizetype count(QByteArrayView json)
{
    return members(json).size();
}

} // namespace flagkeys

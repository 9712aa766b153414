#include "export/token/TemplateStorage.h"

#include "export/token/QYToken.h"

#include "foundation/JsonReader.h"
#include "foundation/KeyedArchive.h"
#include "foundation/MuraLogger.h"

#include <QSet>

#include <algorithm>

namespace {

using Value = KeyedArchive::Value;

Value archived(const QYToken& token)
{
    auto object = KeyedArchive::makeObject(token.classChain());
    object->fields = {{QStringLiteral("title"), token.title()},
                      {QStringLiteral("key"), token.key()},
                      {QStringLiteral("option"), token.option() ? Value{*token.option()} : Value{}}};
    return object;
}

QString storedText(const Value& root)
{
    QByteArray text = KeyedArchive::write(root).toBase64();
    text.replace('\n', QByteArray());
    text.replace('=', QByteArray());
    return QString::fromLatin1(text);
}

std::optional<QString> textOf(const Value& value)
{
    if (const auto* text = std::get_if<QString>(&value))
        return *text;
    return std::nullopt;
}

std::shared_ptr<QYToken> tokenFrom(const QString& className, const std::optional<QString>& title,
                                   const std::optional<QString>& key, const std::optional<QString>& option)
{
    QString tokenKey = key.value_or(QString());
    // Tokens of older templates name the contact through its former key.
    if (tokenKey == u"sender.title")
        tokenKey = QStringLiteral("contact.title");
    return QYToken::make(className, title.value_or(QStringLiteral("Test")), tokenKey, option);
}

std::optional<StoredTemplateValue> fromArchive(const Value& root)
{
    const auto token = [](const KeyedArchive::Object& object) {
        return tokenFrom(object.className(), textOf(object.field(QStringLiteral("title"))),
                         textOf(object.field(QStringLiteral("key"))), textOf(object.field(QStringLiteral("option"))));
    };
    if (const auto* object = std::get_if<std::shared_ptr<KeyedArchive::Object>>(&root))
        return StoredTemplateValue{token(**object)};
    const auto* array = std::get_if<std::shared_ptr<KeyedArchive::Array>>(&root);
    if (!array)
        return std::nullopt;
    TokenTemplate tokenTemplate;
    for (const Value& item : (*array)->items) {
        if (const auto text = textOf(item))
            tokenTemplate.append(*text);
        else if (const auto* object = std::get_if<std::shared_ptr<KeyedArchive::Object>>(&item))
            tokenTemplate.append(token(**object));
        else
            return std::nullopt;
    }
    return StoredTemplateValue{tokenTemplate};
}

// The base64 of a compact JSON list of texts and {"token", "title", "key", "option"} objects.
std::optional<StoredTemplateValue> fromEarlierForm(const QByteArray& json)
{
    const JsonResult<QVariant> value = parseJson(json, 8);
    if (!value || value->typeId() != QMetaType::QVariantList)
        return std::nullopt;
    TokenTemplate tokenTemplate;
    for (const QVariant& element : value->toList()) {
        if (element.typeId() == QMetaType::QString) {
            tokenTemplate.append(element.toString());
            continue;
        }
        const QVariantMap fields = element.toMap();
        const auto text = [&](const char* key) -> std::optional<QString> {
            const QVariant field = fields.value(QString::fromLatin1(key));
            return field.isValid() && !field.isNull() ? std::optional<QString>(field.toString()) : std::nullopt;
        };
        auto token = tokenFrom(text("token").value_or(QString()), text("title"), text("key"), text("option"));
        if (!token)
            return std::nullopt;
        tokenTemplate.append(token);
    }
    return StoredTemplateValue{tokenTemplate};
}

QSet<QString> tokenClasses()
{
    const QStringList names = QYToken::kindNames();
    return QSet<QString>(names.begin(), names.end());
}

// The bytes of a stored text: base64 (also its URL-safe alphabet) without "="; nothing for no
// text or damaged base64.
std::optional<QByteArray> archiveBytes(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    QByteArray base64 = text.toLatin1();
    base64.replace('-', '+');
    base64.replace('_', '/');
    while (base64.endsWith('='))
        base64.chop(1);
    // Strictly base64: its alphabet only, and never a length of 4n + 1.
    const bool alphabetOnly = std::all_of(base64.cbegin(), base64.cend(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
    });
    const qsizetype rest = base64.size() % 4;
    if (!alphabetOnly || rest == 1)
        return std::nullopt;
    if (rest > 0)
        base64.append(QByteArray(4 - rest, '='));
    const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return std::nullopt;
    return decoded.decoded;
}

} // namespace

QString zqTabrinoDataSerialize(const TokenTemplate& tokenTemplate)
{
    QList<Value> items;
    for (const TemplateElement& element : tokenTemplate) {
        if (const auto* text = std::get_if<QString>(&element))
            items.append(*text);
        else if (const auto& token = std::get<std::shared_ptr<QYToken>>(element))
            items.append(archived(*token));
    }
    return storedText(KeyedArchive::makeArray(items));
}

QString zqTabrinoDataSerialize(const QYToken& token)
{
    return storedText(archived(token));
}

std::optional<StoredTemplateValue> zqTabrinoDataUnserialize(const QString& text)
{
    const std::optional<QByteArray> decoded = archiveBytes(text);
    if (!decoded)
        return std::nullopt;
    const QByteArray& bytes = *decoded;
    if (bytes.startsWith('['))
        return fromEarlierForm(bytes);
    auto root = KeyedArchive::read(bytes, tokenClasses());
    std::optional<StoredTemplateValue> value = root ? fromArchive(*root) : std::nullopt;
    if (!value)
        MuraLogger::warning(
            QStringLiteral("Error unserializing tabrino data: ")
            + (root ? QStringLiteral("the archive holds no template") : KeyedArchive::errorText(root.error())));
    return value;
}

std::optional<TokenTemplate> zqTemplateUnserialize(const QString& text)
{
    auto value = zqTabrinoDataUnserialize(text);
    if (!value)
        return std::nullopt;
    if (auto* tokenTemplate = std::get_if<TokenTemplate>(&*value))
        return *tokenTemplate;
    MuraLogger::warning(QStringLiteral("#export A stored template holds a single token, not a template"));
    return std::nullopt;
}

std::optional<QString> zqTemplateInCurrentForm(const QString& text)
{
    const std::optional<QByteArray> bytes = archiveBytes(text);
    if (!bytes || !bytes->startsWith('['))
        return std::nullopt;
    const std::optional<StoredTemplateValue> value = fromEarlierForm(*bytes);
    const auto* tokenTemplate = value ? std::get_if<TokenTemplate>(&*value) : nullptr;
    if (!tokenTemplate)
        return std::nullopt;
    return zqTabrinoDataSerialize(*tokenTemplate);
}

#pragma once

#include <QByteArrayView>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

// Parses JSON text into a QVariant tree: objects become QVariantMap, arrays QVariantList, strings
// QString, integers qint64 (larger integers Decimal), numbers with a fraction or exponent Decimal
// taken from their exact text (a double only where Decimal's range ends), true/false bool and null
// QVariant::fromValue(nullptr).
// Malformed text, invalid UTF-8 and nesting deeper than `maxDepth` give nothing; `error` then
// receives a message with the byte position.
std::optional<QVariant> parseJson(QByteArrayView data, QString* error = nullptr, int maxDepth = 256);

// The same reading for many texts one after the other (the lines of a file): equal object keys of
// all of them share one string, which saves an allocation and a conversion per key.
class JsonReader
{
public:
    JsonReader();
    ~JsonReader();
    JsonReader(const JsonReader&) = delete;
    JsonReader& operator=(const JsonReader&) = delete;

    std::optional<QVariant> parse(QByteArrayView data, QString* error = nullptr, int maxDepth = 256);

    struct KeyCache;

private:
    std::unique_ptr<KeyCache> m_keys;
};

#pragma once

#include "foundation/Result.h"

#include <QByteArrayView>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

// Parses JSON text into a QVariant tree: objects become QVariantMap, arrays QVariantList, strings
// QString, integers qint64 (larger integers Decimal), numbers with a fraction or exponent Decimal
// taken from their exact text (a double only where Decimal's range ends), true/false bool and null
// QVariant::fromValue(nullptr).
// Malformed text, invalid UTF-8 and nesting deeper than `maxDepth` fail with a message that names
// the byte position.
struct JsonError
{
    QString message;
};

template <class T>
using JsonResult = Result<T, JsonError>;

JsonResult<QVariant> parseJson(QByteArrayView data, int maxDepth = 256);

// What reading a text tells without making its values: the kind of its outermost value and, when
// that is an object, the text of its `key` if that holds a string (of a repeated key the last).
struct JsonOutline
{
    enum class Kind : quint8 { other, object, array };
    Kind kind = Kind::other;
    std::optional<QString> text;
};

// Accepts and refuses exactly the texts parseJson() does, with the same messages, at a fraction of
// its cost: for checking many records that are parsed again later, one at a time.
JsonResult<JsonOutline> outlineJson(QByteArrayView data, QByteArrayView key, int maxDepth = 256);

// The same reading for many texts one after the other (the lines of a file): equal object keys of
// all of them share one string, which saves an allocation and a conversion per key.
class JsonReader
{
public:
    JsonReader();
    ~JsonReader();
    JsonReader(const JsonReader&) = delete;
    JsonReader& operator=(const JsonReader&) = delete;

    JsonResult<QVariant> parse(QByteArrayView data, int maxDepth = 256);

    struct KeyCache;

private:
    std::unique_ptr<KeyCache> m_keys;
};

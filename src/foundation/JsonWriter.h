#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

// The deterministic compact JSON writer. Output has no white space; a dictionary's entries are
// sorted by their whole `"key":value` text (compared by code point), "/" and non-ASCII characters
// are written as they are, byte arrays as URL-safe base 64 without "=", URLs as their encoded
// absolute string, integers, doubles (shortest round-trip form, integral ones in plain digits:
// 19.0 gives 19, 1e6 gives 1000000) and Decimal as numbers, a bool as true/false, an invalid
// QVariant and nullptr as null, a registered ZqJSONEncodable value as its dictionary, and anything
// else as its printed text in a JSON string (a QDateTime prints as "2024-03-05 12:00:00 +0000").
// Never fails.
QString zqJSONString(const QVariant& value);
// The same text, UTF-8 encoded.
QByteArray jsonData(const QVariant& value);

// Converts loosely typed values into ones that zqJSONSerializedString accepts: drops invalid and
// null elements and entries, turns byte arrays into URL-safe base 64 text, URLs into their text and
// encodable values into their dictionaries. Other values pass unchanged.
QVariant zqJSONCompatible(const QVariant& value);

// Strict serialisation of a dictionary or an array made of dictionaries, arrays, texts, numbers,
// bools and nulls: compact, keys sorted, "/" not escaped. Anything else (another top-level value,
// a date, bytes, a not-a-number) gives nothing.
std::optional<QString> zqJSONSerializedString(const QVariant& value);
std::optional<QByteArray> jsonSerializedData(const QVariant& value);

// The same strict serialisation, indented by two blanks with " : " between key and value, for
// files people read (a library's info.json). Empty when the value is refused.
QByteArray jsonPrettyData(const QVariant& value);

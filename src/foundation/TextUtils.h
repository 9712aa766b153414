#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVariant>

// Text helpers and loose value conversions of the run-time layer, used all over the program.
namespace mura {

// UTF-8 to text for everything stored or received. QString::fromUtf8 drops a leading U+FEFF as a
// byte-order mark; in a stored text it is a character like any other, so this keeps it. Invalid
// sequences become U+FFFD, as with QString::fromUtf8.
inline QString decodeUtf8(QByteArrayView bytes);
// decodeUtf8 of bytes that begin with EF BB BF, out of line since it is rare.
QString decodeUtf8WithMark(QByteArrayView bytes);
inline QString decodeUtf8(QByteArrayView bytes)
{
    if (bytes.size() >= 3 && bytes[0] == '\xEF' && bytes[1] == '\xBB' && bytes[2] == '\xBF') [[unlikely]]
        return decodeUtf8WithMark(bytes);
    return QString::fromUtf8(bytes);
}
inline QString decodeUtf8(const char* data, qsizetype size)
{
    return decodeUtf8(QByteArrayView(data, size));
}

// White space (Unicode, line breaks included) cut at both ends.
QString strip(const QString& text);
// Every run of white space made one blank; the ends are not trimmed.
QString collapse(const QString& text);
// All white space removed.
QString stripAllBlanks(const QString& text);
// The characters from `from` up to (not including) `to`. Negative indexes count from the end;
// `to` == 0 means to the end. Out-of-range indexes are clamped; an empty range gives "".
QString sliceFrom(const QString& text, qsizetype from, qsizetype to);
// The parts between the separators, empty parts included ("a,,b" gives a, "", b).
QStringList splitBy(const QString& text, const QString& separator);

// The text with every character a file name cannot hold (on this or other systems: / \ : * ? " < > |
// and control characters) replaced by `replacement`.
QString stringBySanitizingFileNameWithReplacement(const QString& text, const QString& replacement);
// The same, keeping "/" as a folder separator, so that a template can place a file in folders. The
// result is always a relative path that stays below its base: empty, "." and ".." components are
// dropped.
QString stringBySanitizingFileNameAcceptFolderSlashes(const QString& text);
// The longest start of the text whose UTF-8 form has at most `maxBytes` bytes, cut between two
// characters as a reader sees them (never inside a character or its accents).
QString leftUtf8Bytes(const QString& text, qsizetype maxBytes);

// Not empty: a non-empty text, list, map or byte array; a true boolean; a non-zero number.
bool isTrue(const QVariant& value);
// Loose conversions of any value. Texts are read like the start of a number ("12abc" is 12, no
// digits give 0) with "." as decimal point; booleans count as 1 and 0; decimals convert exactly.
QString toString(const QVariant& value);
qint64 toInt(const QVariant& value);
float toFloat(const QVariant& value);
double toDouble(const QVariant& value);
// A text is true when, after white space, an optional sign and leading zeros, it starts with
// Y, y, T, t or a digit 1-9 ("YES", "true", "1"); a number when it is not zero.
bool toBool(const QVariant& value);
inline bool booleanValue(const QVariant& value)
{
    return toBool(value);
}

} // namespace mura

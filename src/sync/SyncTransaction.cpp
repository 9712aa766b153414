/*
 * Builds the bytes of a transaction file and checks such bytes while handing out its records. Both
 * readers go through checkLines, which tests presence, header, size, checksum and then the body
 * line by line, and stops at the first failure; they differ in how a line is read, as a full value
 * or as an outline. A line is handed over as soon as it passes, before those after it are read, so
 * decodeTransaction collects the records aside and keeps them only when the whole file is good.
 */
#include "sync/SyncTransaction.h"

#include "sync/SyncChecksum.h"
#include "sync/SyncJsonValue.h"

#include "foundation/JsonReader.h"
#include "foundation/JsonWriter.h"

namespace {

// Separates the header and the records. JSON allows a line feed inside a string only in escaped
// form, so splitting at this byte cuts no compact record apart.
constexpr char kLineFeed = '\n';

std::optional<SyncTransactionHeader> parseHeader(QByteArrayView bytes)
{
    const auto json = parseJson(bytes);
    if (!json || !syncjson::isObject(*json))
        return std::nullopt;
    const QVariantMap object = json->toMap();
    const auto c = syncjson::string(object.value(QStringLiteral("c")));
    const auto s = syncjson::integral(object.value(QStringLiteral("s")));
    const auto t = syncjson::integral(object.value(QStringLiteral("t")));
    const auto v = syncjson::integral(object.value(QStringLiteral("v")));
    if (!c || !s || !t || !v)
        return std::nullopt;
    // The struct's order (v, c, t, s), not the sorted order of the keys in the file; the last two
    // are both qint64.
    return SyncTransactionHeader{*v, *c, *t, *s};
}

} // namespace

QString syncTransactionErrorName(SyncTransactionError error)
{
    switch (error) {
    case SyncTransactionError::invalidChecksum: return QStringLiteral("invalidChecksum");
    case SyncTransactionError::invalidHeader: return QStringLiteral("invalidHeader");
    case SyncTransactionError::dataCorruption: return QStringLiteral("dataCorruption");
    case SyncTransactionError::missingData: return QStringLiteral("missingData");
    }
    return {};
}

QString SyncDecodedTransaction::errorText() const
{
    if (error)
        return syncTransactionErrorName(*error);
    return jsonError;
}

QByteArray encodeTransactionHeader(const SyncTransactionHeader& header)
{
    // Written by hand: the four keys in sorted order, no white space; the checksum text needs no
    // escaping (URL-safe base64).
    QByteArray line;
    line += "{\"c\":\"";
    line += header.c.toUtf8();
    line += "\",\"s\":";
    line += QByteArray::number(header.s);
    line += ",\"t\":";
    line += QByteArray::number(header.t);
    line += ",\"v\":";
    line += QByteArray::number(header.v);
    line += '}';
    return line;
}

QByteArray encodeTransaction(const QVariantList& changes, qint64 timestamp)
{
    QByteArray body;
    for (const QVariant& change : changes) {
        // The separator goes between records, not after the last: records of 10 and 20 bytes make
        // a body of 31. An empty list leaves the body empty, with s 0 in the header, and decodes
        // to no records.
        if (!body.isEmpty())
            body += kLineFeed;
        body += jsonData(change);
    }
    // Made after the body, whose size and checksum it holds.
    const SyncTransactionHeader header{kSyncTransactionVersion, syncChecksumText(body), timestamp, body.size()};
    QByteArray file = encodeTransactionHeader(header);
    file += kLineFeed;
    file += body;
    return file;
}

namespace {

// The checks of a file (header, size, checksum, every body line read by `readLine`, which gives
// the line's outermost kind or its error) in file order; `take` gets each good line.
template <class Read, class Take>
SyncDecodedTransaction checkLines(QByteArrayView data, Read&& readLine, Take&& take)
{
    SyncDecodedTransaction result;
    if (data.isEmpty()) {
        result.error = SyncTransactionError::missingData;
        return result;
    }
    // Line feeds ahead of the header are skipped. A file of nothing else, or a header without a
    // line feed after it, leaves headerEnd at -1 and counts as an invalid header.
    qsizetype headerStart = 0;
    while (headerStart < data.size() && data[headerStart] == kLineFeed)
        ++headerStart;
    const qsizetype headerEnd = headerStart < data.size() ? data.indexOf(kLineFeed, headerStart) : -1;
    if (headerEnd < 0) {
        result.error = SyncTransactionError::invalidHeader;
        return result;
    }
    const auto header = parseHeader(data.sliced(headerStart, headerEnd - headerStart));
    if (!header) {
        result.error = SyncTransactionError::invalidHeader;
        return result;
    }
    result.header = *header;
    const QByteArrayView body = data.sliced(headerEnd + 1);
    // The size is compared first, as it costs nothing next to a checksum over the body: a file cut
    // one byte short of s = 31 ends here as dataCorruption.
    if (body.size() != header->s) {
        result.error = SyncTransactionError::dataCorruption;
        return result;
    }
    if (syncChecksumText(body) != header->c) {
        result.error = SyncTransactionError::invalidChecksum;
        return result;
    }
    qsizetype lineStart = 0;
    while (lineStart < body.size()) {
        qsizetype lineEnd = body.indexOf(kLineFeed, lineStart);
        // A last line without a line feed ends with the body; lineStart then becomes body.size() +
        // 1, which ends the loop.
        if (lineEnd < 0)
            lineEnd = body.size();
        const QByteArrayView line = body.sliced(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        if (line.isEmpty())
            continue;
        auto value = readLine(line);
        // A line must hold an object or an array; a bare number or text is not a record line.
        if (!value || !(value->kind == JsonOutline::Kind::object || value->kind == JsonOutline::Kind::array)) {
            // ok() takes an empty jsonError for success, so a reader error without a message has
            // to be given a text here.
            result.jsonError = value ? QStringLiteral("JSON text did not start with array or object")
                               : value.error().message.isEmpty() ? QStringLiteral("invalid JSON")
                                                                 : value.error().message;
            return result;
        }
        take(line, *value);
    }
    return result;
}

// A parsed line with the kind of its outermost value, as checkLines() asks for.
struct ParsedLine
{
    QVariant value;
    JsonOutline::Kind kind = JsonOutline::Kind::other;
};

} // namespace

SyncDecodedTransaction checkTransaction(QByteArrayView data,
                                        const std::function<void(QByteArrayView line, const QVariant& value)>& take)
{
    JsonReader reader; // the records of a file share their keys
    return checkLines(
        data,
        [&reader](QByteArrayView line) -> JsonResult<ParsedLine> {
            auto value = reader.parse(line);
            if (!value)
                return Failure{value.error()};
            const auto kind = syncjson::isObject(*value)  ? JsonOutline::Kind::object
                              : syncjson::isArray(*value) ? JsonOutline::Kind::array
                                                          : JsonOutline::Kind::other;
            return ParsedLine{std::move(*value), kind};
        },
        [&take](QByteArrayView line, const ParsedLine& parsed) { take(line, parsed.value); });
}

SyncDecodedTransaction
checkTransactionOutlines(QByteArrayView data, QByteArrayView key,
                         const std::function<void(QByteArrayView line, const JsonOutline& outline)>& take)
{
    return checkLines(
        data, [key](QByteArrayView line) { return outlineJson(line, key); }, take);
}

SyncDecodedTransaction decodeTransaction(QByteArrayView data)
{
    QVariantList records;
    SyncDecodedTransaction result =
        checkTransaction(data, [&records](QByteArrayView, const QVariant& value) { records.append(value); });
    // On failure the records gathered so far are dropped, so a file with a bad third line gives
    // none, not two.
    if (result.ok())
        result.records = std::move(records);
    return result;
}

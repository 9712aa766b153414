#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

struct JsonOutline;

// One transaction file: a compact JSON header line {"c":<checksum>,"s":<body size>,"t":<time>,"v":1},
// a line feed, then one compact JSON change record per line. Other computers check the size and the
// checksum before they trust a byte of the body.
struct SyncTransactionHeader
{
    qint64 v = 1; // format version; written as 1, not checked when read
    QString c;    // checksum text of the body
    qint64 t = 0; // transaction time, whole seconds since 1970-01-01 UTC
    qint64 s = 0; // body length in bytes

    bool operator==(const SyncTransactionHeader&) const = default;
};

enum class SyncTransactionError {
    invalidChecksum,
    invalidHeader,
    dataCorruption,
    missingData,
};

// The case name, as logs show it ("invalidChecksum").
QString syncTransactionErrorName(SyncTransactionError error);

// The result of decoding one file. A file is decoded whole or not at all: a broken header, size or
// checksum gives `error`, a body line that is not JSON gives `jsonError` and no records.
struct SyncDecodedTransaction
{
    SyncTransactionHeader header;
    QVariantList records; // the JSON value of each non-empty body line, in file order
    std::optional<SyncTransactionError> error;
    QString jsonError;

    bool ok() const { return !error && jsonError.isEmpty(); }
    // For log lines: the error case name or the JSON reader's message.
    QString errorText() const;
};

inline constexpr qint64 kSyncTransactionVersion = 1;

// The complete file bytes for the records (each a QVariantMap the compact JSON writer accepts) at
// the given time.
QByteArray encodeTransaction(const QVariantList& changes, qint64 timestamp);

// The header line alone, without its line feed.
QByteArray encodeTransactionHeader(const SyncTransactionHeader& header);

// Checks and decodes the complete bytes of one file.
SyncDecodedTransaction decodeTransaction(QByteArrayView data);

// The checks of decodeTransaction (header, size, checksum over the whole body, every line JSON)
// without keeping the records: each non-empty body line is handed to `line` with its parsed value,
// in file order, and dropped afterwards. The result holds the header and the error, never records;
// on a bad line `line` has already seen the lines before it, so a caller keeps nothing then.
SyncDecodedTransaction checkTransaction(QByteArrayView data,
                                        const std::function<void(QByteArrayView line, const QVariant& value)>& line);

// checkTransaction() without making the lines' values: each good line is handed over with its
// outline, which names the text of `key` when the line is an object that holds one. Accepts and
// refuses the same files, with the same errors.
SyncDecodedTransaction
checkTransactionOutlines(QByteArrayView data, QByteArrayView key,
                         const std::function<void(QByteArrayView line, const JsonOutline& outline)>& line);

#pragma once

#include "sync/SyncTransaction.h"

#include <QByteArray>
#include <QVariant>
#include <QVariantList>

#include <vector>

class JsonReader;

// One transaction file, checked as decodeTransaction checks it (header, size, the checksum over the
// whole body, every line JSON). The records of a small file are parsed by the check itself and kept,
// so that no record is read twice; those of a large one stay lines of the file's bytes until they
// are asked for, so that it costs its bytes and a small table of its lines instead of a parsed copy
// of every record: the read pass parses a few records at a time while it merges them.
class SyncTransactionLines
{
public:
    // The largest file whose records the check keeps: a save's transaction is far smaller, and the
    // parsed records of a file take several times its bytes.
    static constexpr qsizetype kMostBytesParsedAtOnce = qsizetype(4) << 20;

    SyncTransactionLines() = default;
    // Checks `data` and keeps it (shared, not copied) with the place and kind of every record line,
    // and the parsed records when it holds at most `mostBytesParsed` bytes.
    static SyncTransactionLines decode(QByteArray data, qsizetype mostBytesParsed = kMostBytesParsedAtOnce);

    const SyncTransactionHeader& header() const { return m_result.header; }
    bool ok() const { return m_result.ok(); }
    // For log lines: the error case name or the JSON reader's message.
    QString errorText() const { return m_result.errorText(); }
    const SyncDecodedTransaction& result() const { return m_result; }

    // The records (non-empty body lines) of a file that decoded; none otherwise.
    qsizetype size() const { return qsizetype(m_lines.size()); }
    bool isEmpty() const { return m_lines.empty(); }
    bool allObjects() const { return m_allObjects; }
    // Whether record `i` is an object whose "_type" is a string, and whether that string is "doc".
    bool hasKind(qsizetype i) const { return m_lines[std::size_t(i)].flags & kHasKind; }
    bool isDocument(qsizetype i) const { return m_lines[std::size_t(i)].flags & kDocument; }
    // Record `i`: the one the check kept, or else parsed anew by `reader` (which may share keys
    // across the records it parses).
    QVariant record(qsizetype i, JsonReader& reader) const;
    // Every record parsed, in file order: what decodeTransaction gives.
    QVariantList records() const;

private:
    enum Flag : quint8 { kHasKind = 1, kDocument = 2 };
    struct Line
    {
        qsizetype offset = 0;
        qint32 length = 0; // a file is at most 1 GiB
        quint8 flags = 0;
    };

    SyncDecodedTransaction m_result; // header and error, never records
    QByteArray m_data;
    std::vector<Line> m_lines;
    std::vector<QVariant> m_records; // by line, when the check kept them
    bool m_allObjects = true;
};

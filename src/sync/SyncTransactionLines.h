#pragma once

#include "sync/SyncTransaction.h"

#include <QByteArray>
#include <QVariant>
#include <QVariantList>

#include <vector>

class JsonReader;

// One transaction file, checked as decodeTransaction checks it (header, size, the checksum over the
// whole body, every line JSON), whose records stay lines of the file's bytes until they are asked
// for. A large file thus costs its bytes and a small table of its lines instead of a parsed copy of
// every record: the read pass parses a few records at a time while it merges them.
class SyncTransactionLines
{
public:
    SyncTransactionLines() = default;
    // Checks `data` and keeps it (shared, not copied) with the place and kind of every record line.
    static SyncTransactionLines decode(QByteArray data);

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
    // Record `i` parsed anew, by `reader` (which may share keys across the records it parses).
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
    bool m_allObjects = true;
};

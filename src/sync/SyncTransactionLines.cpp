/*
 * Checks a transaction file once and keeps its records in one of two forms: parsed values for a
 * small file, line positions in the bytes for a large one. decode() picks the form by size, and
 * record() hides the difference by returning the kept value or parsing the line anew.
 */
#include "sync/SyncTransactionLines.h"

#include "sync/SyncJsonValue.h"

#include "foundation/JsonReader.h"

namespace {

constexpr QStringView kKindKey = u"_type";

} // namespace

SyncTransactionLines SyncTransactionLines::decode(QByteArray data, qsizetype mostBytesParsed)
{
    SyncTransactionLines file;
    const auto note = [&](QByteArrayView line, bool object, const std::optional<QString>& kind) {
        // An offset from the start of the file, so it still fits after the bytes move to m_data. A
        // "doc" record ends with both flags (1 | 2 = 3), another string kind with 1 alone.
        Line entry{line.data() - data.constData(), qint32(line.size()), 0};
        if (object) {
            if (kind)
                entry.flags |= kHasKind;
            if (kind == u"doc")
                entry.flags |= kDocument;
        } else {
            file.m_allObjects = false;
        }
        file.m_lines.push_back(entry);
    };
    if (data.size() <= mostBytesParsed) {
        file.m_result = checkTransaction(data, [&](QByteArrayView line, const QVariant& value) {
            const bool object = syncjson::isObject(value);
            // A repeated key keeps its last value, as in the outline below.
            note(line, object,
                 object
                     ? syncjson::string(static_cast<const QVariantMap*>(value.constData())->value(kKindKey.toString()))
                     : std::nullopt);
            file.m_records.push_back(value);
        });
    } else {
        // Only the outline of each line: the records are parsed again when the merge asks for them.
        file.m_result = checkTransactionOutlines(data, "_type", [&](QByteArrayView line, const JsonOutline& outline) {
            note(line, outline.kind == JsonOutline::Kind::object, outline.text);
        });
    }
    if (!file.m_result.ok()) {
        // Lines before the failing one may have been noted already, so the file is reset to no
        // records.
        file.m_lines = {};
        file.m_records = {};
        file.m_allObjects = true;
        return file;
    }
    file.m_lines.shrink_to_fit();
    file.m_records.shrink_to_fit();
    file.m_data = std::move(data);
    return file;
}

QVariant SyncTransactionLines::record(qsizetype i, JsonReader& reader) const
{
    // Also empty for a small file without records, but then no index `i` is valid.
    if (!m_records.empty())
        return m_records[std::size_t(i)];
    const Line& line = m_lines[std::size_t(i)];
    // The line was read through when the file was checked, so it parses.
    return reader.parse(QByteArrayView(m_data).sliced(line.offset, line.length)).value_or(QVariant());
}

QVariantList SyncTransactionLines::records() const
{
    QVariantList out;
    out.reserve(size());
    JsonReader reader;
    for (qsizetype i = 0; i < size(); ++i)
        out.append(record(i, reader));
    return out;
}

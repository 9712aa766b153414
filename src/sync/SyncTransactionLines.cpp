#include "sync/SyncTransactionLines.h"

#include "foundation/JsonReader.h"

SyncTransactionLines SyncTransactionLines::decode(QByteArray data)
{
    SyncTransactionLines file;
    // Only the outline of each line: the records are parsed again when the merge asks for them.
    file.m_result = checkTransactionOutlines(data, "_type", [&](QByteArrayView line, const JsonOutline& outline) {
        Line entry{line.data() - data.constData(), qint32(line.size()), 0};
        if (outline.kind == JsonOutline::Kind::object) {
            if (outline.text)
                entry.flags |= kHasKind;
            if (outline.text == u"doc")
                entry.flags |= kDocument;
        } else {
            file.m_allObjects = false;
        }
        file.m_lines.push_back(entry);
    });
    if (!file.m_result.ok()) {
        file.m_lines = {};
        file.m_allObjects = true;
        return file;
    }
    file.m_lines.shrink_to_fit();
    file.m_data = std::move(data);
    return file;
}

QVariant SyncTransactionLines::record(qsizetype i, JsonReader& reader) const
{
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

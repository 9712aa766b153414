#include "sync/SyncTransactionLines.h"

#include "sync/SyncJsonValue.h"

#include "foundation/JsonReader.h"

SyncTransactionLines SyncTransactionLines::decode(QByteArray data)
{
    SyncTransactionLines file;
    file.m_result = checkTransaction(data, [&](QByteArrayView line, const QVariant& value) {
        Line entry{line.data() - data.constData(), qint32(line.size()), 0};
        if (syncjson::isObject(value)) {
            const auto kind =
                syncjson::string(static_cast<const QVariantMap*>(value.constData())->value(QStringLiteral("_type")));
            if (kind)
                entry.flags |= kHasKind;
            if (kind == u"doc")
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
    // The line parsed when the file was checked, so it parses again.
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

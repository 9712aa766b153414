#include "sync/SyncEntryHistory.h"

#include "sync/SyncJsonValue.h"

#include "foundation/JsonReader.h"
#include "foundation/JsonWriter.h"
#include "foundation/MuraLogger.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <memory>
#include <string_view>

std::optional<qint64> SyncEntryHistory::versionOf(const QString& key) const
{
    return syncjson::integer(history.value(key));
}

namespace {

const QString& writersMember()
{
    static const QString name = QStringLiteral("_writers");
    return name;
}

} // namespace

std::optional<QString> SyncEntryHistory::writerOf(const QString& key) const
{
    const auto it = writers.constFind(key);
    if (it == writers.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<SyncStamp> SyncEntryHistory::stampOf(const QString& key, const QString& unknownWriter) const
{
    const auto version = versionOf(key);
    if (!version)
        return std::nullopt;
    return SyncStamp{*version, writerOf(key).value_or(unknownWriter)};
}

void SyncEntryHistory::record(const QStringList& keys, qint64 atVersion, const QString& writer)
{
    for (const QString& key : keys)
        recordKey(key, atVersion, writer);
}

void SyncEntryHistory::recordKey(const QString& key, qint64 atVersion, const QString& writer)
{
    history.insert(key, atVersion);
    if (writer.isEmpty())
        writers.remove(key);
    else
        writers.insert(key, writer);
}

SyncEntryHistory SyncEntryHistory::fromStored(qint64 version, const QByteArray& storedHistory)
{
    SyncEntryHistory entry;
    entry.version = version;
    entry.history = decodeSyncHistory(storedHistory);
    const QVariant reserved = entry.history.take(writersMember());
    if (const auto byClient = syncjson::object(reserved)) {
        for (auto client = byClient->constBegin(); client != byClient->constEnd(); ++client) {
            const auto keys = syncjson::object(client.value());
            if (!keys || client.key().isEmpty())
                continue;
            for (auto key = keys->constBegin(); key != keys->constEnd(); ++key) {
                const auto written = syncjson::integer(key.value());
                if (written && entry.versionOf(key.key()) == written)
                    entry.writers.insert(key.key(), client.key());
            }
        }
    }
    return entry;
}

namespace {

// The stored form written directly, for the common bookkeeping: every version an integer and every
// key and client id plain printable ASCII (no quotation mark or backslash), so that its JSON text
// is the name in quotation marks. It gives the bytes of the compact JSON writer: entries sorted by
// their whole `"key":value` text. Nothing for bookkeeping that needs the writer's general rules.
class PlainHistoryWriter
{
public:
    std::optional<QByteArray> write(const QVariantMap& history, const QMap<QString, QString>& writers)
    {
        if (history.contains(writersMember()))
            return std::nullopt;
        // A text is written at most four times (a writer's entry, its client's object, the member's
        // object, the whole object): room for that, so that the scratch text never moves.
        qsizetype room = 0;
        for (auto it = history.constBegin(); it != history.constEnd(); ++it)
            room += it.key().size() + kEntryExtra;
        for (auto it = writers.constBegin(); it != writers.constEnd(); ++it)
            room += it.key().size() + it.value().size() + 2 * kEntryExtra;
        room = 4 * room + 64;
        if (room > qsizetype(m_stackText.size())) {
            m_heapText = std::make_unique<char[]>(std::size_t(room));
            m_end = m_heapText.get();
        } else {
            m_end = m_stackText.data();
        }

        Spans entries;
        for (auto it = history.constBegin(); it != history.constEnd(); ++it) {
            if (!isPlain(it.key()) || !isInteger(it.value()))
                return std::nullopt;
            entries.append(appendEntry(it.key(), it.value()));
        }
        // The writers' entries, by client; keys without a version are left out. Both maps are in
        // key order, so the versions are met walking along. One client is the common case.
        QVarLengthArray<QString, 4> clients;
        QVarLengthArray<std::pair<qsizetype, Span>, kInline> written; // index in clients, entry
        auto version = history.constBegin();
        for (auto it = writers.constBegin(); it != writers.constEnd(); ++it) {
            while (version != history.constEnd() && version.key() < it.key())
                ++version;
            if (version == history.constEnd() || version.key() != it.key())
                continue;
            qsizetype client = std::find(clients.cbegin(), clients.cend(), it.value()) - clients.cbegin();
            if (client == clients.size()) {
                if (!isPlain(it.value()))
                    return std::nullopt;
                clients.append(it.value());
            }
            written.append({client, appendEntry(it.key(), *version)});
        }
        if (!clients.isEmpty()) {
            Spans members;
            Spans keys;
            for (qsizetype client = 0; client < clients.size(); ++client) {
                keys.clear();
                for (const auto& [index, entry] : written)
                    if (index == client)
                        keys.append(entry);
                const char* begin = m_end;
                appendName(clients[client]);
                appendObject(keys);
                members.append(spanFrom(begin));
            }
            const char* begin = m_end;
            appendName(writersMember());
            appendObject(members);
            entries.append(spanFrom(begin));
        }
        const char* begin = m_end;
        appendObject(entries);
        return QByteArray(begin, m_end - begin);
    }

private:
    struct Span
    {
        const char* begin;
        qsizetype size;
        std::string_view view() const { return std::string_view(begin, std::size_t(size)); }
    };
    static constexpr qsizetype kInline = 32;
    using Spans = QVarLengthArray<Span, kInline>;

    // Quotation marks, colon, comma, and the digits of a 64-bit integer with its sign.
    static constexpr qsizetype kEntryExtra = 4 + 20;

    static bool isInteger(const QVariant& value)
    {
        return value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int;
    }

    static bool isPlain(const QString& name)
    {
        for (const QChar c : name)
            if (c.unicode() < 0x20 || c.unicode() > 0x7e || c == u'"' || c == u'\\')
                return false;
        return true;
    }

    Span spanFrom(const char* begin) const { return {begin, m_end - begin}; }

    void appendName(const QString& name)
    {
        *m_end++ = '"';
        for (const QChar c : name)
            *m_end++ = char(c.unicode());
        *m_end++ = '"';
        *m_end++ = ':';
    }

    Span appendEntry(const QString& key, const QVariant& version)
    {
        const char* begin = m_end;
        appendName(key);
        m_end = std::to_chars(m_end, m_end + 20, version.toLongLong()).ptr;
        return spanFrom(begin);
    }

    // Appends "{...}" with the entries (earlier parts of the text) in the order of their text.
    void appendObject(Spans& entries)
    {
        std::sort(entries.begin(), entries.end(), [](const Span& a, const Span& b) { return a.view() < b.view(); });
        *m_end++ = '{';
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (i > 0)
                *m_end++ = ',';
            std::memcpy(m_end, entries[i].begin, std::size_t(entries[i].size));
            m_end += entries[i].size;
        }
        *m_end++ = '}';
    }

    // Scratch: the entries' texts one after the other, then the objects made of them. The writer
    // lives on the stack for one call; most histories fit in its own array.
    std::array<char, 8192> m_stackText;
    std::unique_ptr<char[]> m_heapText;
    char* m_end = nullptr;
};

} // namespace

QByteArray SyncEntryHistory::storedHistory() const
{
    PlainHistoryWriter plain; // default-initialised: its scratch array needs no zeroes
    if (auto text = plain.write(history, writers))
        return *std::move(text);
    QMap<QString, QVariantMap> byClient;
    for (auto it = writers.constBegin(); it != writers.constEnd(); ++it)
        if (const auto written = versionOf(it.key()))
            byClient[it.value()].insert(it.key(), *written);
    QVariantMap stored = history;
    if (!byClient.isEmpty()) {
        QVariantMap member;
        for (auto it = byClient.constBegin(); it != byClient.constEnd(); ++it)
            member.insert(it.key(), it.value());
        stored.insert(writersMember(), member);
    }
    return encodeSyncHistory(stored);
}

bool isSyncJsonSetAttribute(QStringView attribute)
{
    static const std::array<QStringView, 5> kAttributes = {u"tagsJson", u"taxDetailsJson", u"taxes", u"taxValues",
                                                           u"sTaxRatesJson"};
    for (const QStringView name : kAttributes)
        if (attribute == name)
            return true;
    return false;
}

QStringList syncHistoryKeys(const QString& attribute, const QVariant& value)
{
    if (!isSyncJsonSetAttribute(attribute) || !syncjson::isObject(value))
        return {attribute};
    QStringList keys;
    const QVariantMap entries = value.toMap();
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it)
        keys.append(attribute + QLatin1Char('.') + it.key());
    return keys;
}

QVariantMap decodeSyncHistory(const QByteArray& data)
{
    if (data.isEmpty())
        return {};
    QString error;
    const auto json = parseJson(data, &error);
    if (!json) {
        MuraLogger::warning(QStringLiteral("Error syncHistory.get: ") + error);
        return {};
    }
    if (!syncjson::isObject(*json)) {
        MuraLogger::warning(QStringLiteral("syncHistory.get: expected [String: Any], got ")
                            + QString::fromUtf8(data.left(200)));
        return {};
    }
    return json->toMap();
}

QByteArray encodeSyncHistory(const QVariantMap& history)
{
    return jsonData(history);
}

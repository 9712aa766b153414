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

namespace {

const QString& writersMember()
{
    static const QString name = QStringLiteral("_writers");
    return name;
}

// Room for the keys of a usual record at its first key, so that the list grows once.
constexpr std::size_t kUsualKeys = 8;

// The first entry of the sorted `keys` whose name is not before `name`.
template <class Keys>
auto lowerBound(Keys& keys, const QString& name)
{
    return std::lower_bound(keys.begin(), keys.end(), name,
                            [](const SyncEntryHistory::Key& entry, const QString& n) { return entry.name < n; });
}

} // namespace

SyncEntryHistory SyncEntryHistory::fromMaps(qint64 version, const QVariantMap& history,
                                            const QMap<QString, QString>& writers)
{
    SyncEntryHistory entry;
    entry.version = version;
    entry.keys.reserve(std::size_t(history.size()));
    for (auto it = history.constBegin(); it != history.constEnd(); ++it)
        entry.keys.push_back({it.key(), it.value(), {}});
    for (auto it = writers.constBegin(); it != writers.constEnd(); ++it)
        if (!it.value().isEmpty())
            entry.slot(it.key()).writer = it.value();
    return entry;
}

QVariantMap SyncEntryHistory::historyMap() const
{
    QVariantMap map;
    for (const Key& key : keys)
        if (key.version.isValid())
            map.insert(key.name, key.version);
    return map;
}

QMap<QString, QString> SyncEntryHistory::writerMap() const
{
    QMap<QString, QString> map;
    for (const Key& key : keys)
        if (!key.writer.isEmpty())
            map.insert(key.name, key.writer);
    return map;
}

const SyncEntryHistory::Key* SyncEntryHistory::find(const QString& key) const
{
    const auto it = lowerBound(keys, key);
    return it != keys.cend() && it->name == key ? &*it : nullptr;
}

SyncEntryHistory::Key& SyncEntryHistory::slot(const QString& key)
{
    if (keys.capacity() == 0)
        keys.reserve(kUsualKeys);
    auto it = lowerBound(keys, key);
    if (it != keys.end() && it->name == key)
        return *it;
    return *keys.insert(it, Key{key, {}, {}});
}

std::optional<qint64> SyncEntryHistory::versionOf(const QString& key) const
{
    const Key* entry = find(key);
    return entry ? syncjson::integer(entry->version) : std::nullopt;
}

std::optional<QString> SyncEntryHistory::writerOf(const QString& key) const
{
    const Key* entry = find(key);
    if (!entry || entry->writer.isEmpty())
        return std::nullopt;
    return entry->writer;
}

std::optional<SyncStamp> SyncEntryHistory::stampOf(const QString& key, const QString& unknownWriter) const
{
    const Key* entry = find(key);
    if (!entry)
        return std::nullopt;
    const auto version = syncjson::integer(entry->version);
    if (!version)
        return std::nullopt;
    return SyncStamp{*version, entry->writer.isEmpty() ? unknownWriter : entry->writer};
}

void SyncEntryHistory::record(const QStringList& keys, qint64 atVersion, const QString& writer)
{
    for (const QString& key : keys)
        recordKey(key, atVersion, writer);
}

void SyncEntryHistory::recordKey(const QString& key, qint64 atVersion, const QString& writer)
{
    setKey(key, atVersion, writer);
}

void SyncEntryHistory::setKey(const QString& key, const QVariant& value, const QString& writer)
{
    Key& entry = slot(key);
    entry.version = value;
    entry.writer = writer;
}

SyncEntryHistory SyncEntryHistory::fromStored(qint64 version, const QByteArray& storedHistory)
{
    if (storedHistory.isEmpty())
        return {version};
    QVariantMap history = decodeSyncHistory(storedHistory);
    const QVariant reserved = history.take(writersMember());
    SyncEntryHistory entry = fromMaps(version, history);
    if (const auto byClient = syncjson::object(reserved)) {
        for (auto client = byClient->constBegin(); client != byClient->constEnd(); ++client) {
            const auto keys = syncjson::object(client.value());
            if (!keys || client.key().isEmpty())
                continue;
            for (auto key = keys->constBegin(); key != keys->constEnd(); ++key) {
                const auto written = syncjson::integer(key.value());
                if (!written)
                    continue;
                const auto found = lowerBound(entry.keys, key.key());
                if (found != entry.keys.end() && found->name == key.key()
                    && syncjson::integer(found->version) == written)
                    found->writer = client.key();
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
    std::optional<QByteArray> write(const std::vector<SyncEntryHistory::Key>& keys)
    {
        // A text is written at most four times (a writer's entry, its client's object, the member's
        // object, the whole object): room for that, so that the scratch text never moves.
        qsizetype room = 0;
        for (const SyncEntryHistory::Key& key : keys)
            room += 2 * (key.name.size() + kEntryExtra) + key.writer.size() + kEntryExtra;
        room = 4 * room + 64;
        if (room > qsizetype(m_stackText.size())) {
            m_heapText = std::make_unique<char[]>(std::size_t(room));
            m_end = m_heapText.get();
        } else {
            m_end = m_stackText.data();
        }

        // Keys without a version are left out, and so are their writers. One client is the common
        // case.
        Spans entries;
        QVarLengthArray<QString, 4> clients;
        QVarLengthArray<std::pair<qsizetype, Span>, kInline> written; // index in clients, entry
        for (const SyncEntryHistory::Key& key : keys) {
            if (!key.version.isValid())
                continue;
            if (!isPlain(key.name) || !isInteger(key.version) || key.name == writersMember())
                return std::nullopt;
            const Span entry = appendEntry(key.name, key.version);
            entries.append(entry);
            if (key.writer.isEmpty())
                continue;
            qsizetype client = std::find(clients.cbegin(), clients.cend(), key.writer) - clients.cbegin();
            if (client == clients.size()) {
                if (!isPlain(key.writer))
                    return std::nullopt;
                clients.append(key.writer);
            }
            written.append({client, entry}); // the same text: `"key":version`
        }
        if (!clients.isEmpty()) {
            Spans members;
            Spans ofClient;
            for (qsizetype client = 0; client < clients.size(); ++client) {
                ofClient.clear();
                for (const auto& [index, entry] : written)
                    if (index == client)
                        ofClient.append(entry);
                const char* begin = m_end;
                appendName(clients[client]);
                appendObject(ofClient);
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
    if (auto text = plain.write(keys))
        return *std::move(text);
    QMap<QString, QVariantMap> byClient;
    for (const Key& key : keys)
        if (const auto written = syncjson::integer(key.version); written && !key.writer.isEmpty())
            byClient[key.writer].insert(key.name, *written);
    QVariantMap stored = historyMap();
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
    const auto json = parseJson(data);
    if (!json) {
        MuraLogger::warning(QStringLiteral("Error syncHistory.get: ") + json.error().message);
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

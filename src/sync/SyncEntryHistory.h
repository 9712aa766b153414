#pragma once

#include "sync/SyncStamp.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>
#include <QVariantMap>

#include <optional>
#include <vector>

// A record's sync bookkeeping: its version (how many changes it has seen across all computers) and,
// per key, the version at which that key last changed. The merge compares these per key, so the
// writing side and the merging side must name the keys the same way: by attribute name (archived,
// deleted_, currencyCode, iban; never the external key), and for attributes that hold a JSON set of
// entries (tags, tax details, tax rates) one key per entry, "<attribute>.<entry>", so that two
// computers adding different tags at once both keep theirs.
struct SyncEntryHistory
{
    // One history key: the version at which it last changed (an integer; any other value is kept
    // as it was read, and is no version) and the client id of the computer that wrote the value the
    // record holds for it. Two computers that change a key at the same version are settled by
    // comparing their two ids, which every reader sees alike. Empty when not known: bookkeeping from
    // before writers were kept has none.
    struct Key
    {
        QString name;
        QVariant version; // invalid: a writer without a version, which the stored form leaves out
        QString writer;

        bool operator==(const Key&) const = default;
    };

    qint64 version = 0;
    double timestamp = 0; // always 0; kept for the shape of the bookkeeping
    // Sorted by name, each name once. A flat list: a record has a handful of keys, and a rebuild
    // makes, merges and writes the bookkeeping of every record it reads.
    std::vector<Key> keys = {};

    // The bookkeeping of the history key -> version and the writers key -> client id (empty
    // writers count as not known).
    static SyncEntryHistory fromMaps(qint64 version, const QVariantMap& history,
                                     const QMap<QString, QString>& writers = {});
    // The history key -> version (every key that has a value) and the known writers key -> client id.
    QVariantMap historyMap() const;
    QMap<QString, QString> writerMap() const;

    // The version at which `key` last changed, or nothing when the history has no integer for it.
    std::optional<qint64> versionOf(const QString& key) const;
    // The client that wrote the key's value, or nothing when that is not known.
    std::optional<QString> writerOf(const QString& key) const;
    // When the key's value was written, or nothing when the history has no integer for it. A value
    // whose writer is not known is taken as written by `unknownWriter` (this computer: bookkeeping
    // from before writers were kept holds its own values).
    std::optional<SyncStamp> stampOf(const QString& key, const QString& unknownWriter) const;
    // Records the keys as changed at `atVersion` by the client `writer` (empty: not known).
    void record(const QStringList& keys, qint64 atVersion, const QString& writer);
    void recordKey(const QString& key, qint64 atVersion, const QString& writer);
    // Sets the key's history value as it stands and its writer (empty: not known).
    void setKey(const QString& key, const QVariant& value, const QString& writer);
    // The key's entry, or nullptr.
    const Key* find(const QString& key) const;

    // The bookkeeping of a record from its syncTime_ and syncHistory_. The writers are kept in the
    // stored history under the reserved member "_writers" (client id -> key -> version); an entry
    // whose version is not the key's version is left over from a program that did not keep writers
    // and is dropped. Attribute names never begin with "_", so the member meets no key.
    static SyncEntryHistory fromStored(qint64 version, const QByteArray& storedHistory);
    // The stored form of the history and its writers, for syncHistory_. It is this computer's own
    // bookkeeping and never part of a change record.
    QByteArray storedHistory() const;

    bool operator==(const SyncEntryHistory&) const = default;

private:
    // The entry of `key`, made (without version or writer) where it belongs when there is none.
    Key& slot(const QString& key);
};

// The attributes whose value is a JSON object of entries that merge one by one.
bool isSyncJsonSetAttribute(QStringView attribute);

// The history keys that a change of `attribute` to `value` touches: the attribute itself, or for a
// JSON set attribute whose changed value is an object, one key per entry of that object.
QStringList syncHistoryKeys(const QString& attribute, const QVariant& value);

// The stored form (compact UTF-8 JSON of one object). Absent data is an empty history; data that is
// not JSON, or JSON that is not an object, is an empty history and a warning.
QVariantMap decodeSyncHistory(const QByteArray& data);
QByteArray encodeSyncHistory(const QVariantMap& history);

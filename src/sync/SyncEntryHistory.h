#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// A record's sync bookkeeping: its version (how many changes it has seen across all computers) and,
// per key, the version at which that key last changed. The merge compares these per key, so the
// writing side and the merging side must name the keys the same way: by attribute name (archived,
// deleted_, currencyCode, iban; never the external key), and for attributes that hold a JSON set of
// entries (tags, tax details, tax rates) one key per entry, "<attribute>.<entry>", so that two
// computers adding different tags at once both keep theirs.
struct SyncEntryHistory
{
    qint64 version = 0;
    double timestamp = 0; // always 0; kept for the shape of the bookkeeping
    QVariantMap history;  // history key -> version (integer)

    // The version at which `key` last changed, or nothing when the history has no integer for it.
    std::optional<qint64> versionOf(const QString& key) const;
    // Records the keys as changed at `atVersion`.
    void record(const QStringList& keys, qint64 atVersion);

    bool operator==(const SyncEntryHistory&) const = default;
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

#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

class SyncNameMaps;

// One line of a transaction body: the changed attributes of one record under their external keys,
// plus "_id" (uid), "_v" (the record's version after the change), "_type" (record kind) and, for
// removed or restored records, "_deleted".
struct SyncChangeRecord
{
    QString uid;
    qint64 version = 0;
    QString type;                // empty: the line has no "_type"
    std::optional<bool> deleted; // "_deleted" when present
    QVariantMap values;          // every other key of the line, as written

    // The line's JSON object (the compact writer sorts its keys).
    QVariantMap toJsonObject() const;
    // Any JSON object is taken: a missing or non-integral "_v" reads as 0 (3.0 is 3), a missing "_id" or
    // "_type" as empty. Nothing for a line that is not an object.
    static std::optional<SyncChangeRecord> fromJsonObject(const QVariant& line);

    // A local change of a record of `entityName`: `attributeValues` by attribute name, written under
    // their external keys; the attribute deleted_ becomes "_deleted".
    static SyncChangeRecord forLocalChange(const QString& uid, qint64 version, const QString& entityName,
                                           const QVariantMap& attributeValues, const SyncNameMaps& maps);
    // The record class the line names (a "_type" without a pair is taken as the class name).
    QString entityName(const SyncNameMaps& maps) const;
    // The received values by attribute name ("hide" -> archived, "_deleted" -> deleted_, ...);
    // other reserved keys (beginning with "_") are left out.
    QVariantMap attributeValues(const SyncNameMaps& maps) const;

    bool operator==(const SyncChangeRecord&) const = default;
};

inline const QString kSyncDeletedAttribute = QStringLiteral("deleted_");

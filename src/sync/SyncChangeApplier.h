#pragma once

#include "model/TaxDetail.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

class BaseSchema;
class ManagedObjectContext;
class SyncEntityCache;
class SyncHistoryCache;
class SyncLibraryHost;
class SyncNameMaps;
struct SyncEntryHistory;

// The tax values that old "taxvalue" records carry, by record uid, for one read pass.
using SyncTaxValueCache = std::map<QString, TaxDetail>;

// What the merge of other computers' changes works with besides the context, handed out by the
// engine for one read pass.
struct SyncMergeParts
{
    SyncHistoryCache& history;
    SyncEntityCache& records;
    const SyncNameMaps& maps;
    SyncLibraryHost& host; // the library's duplicate cache
    QString localClientId;
    bool freshBuild = false;
};

// Merges one change record of another computer into a context, key by key: a remote value wins
// when its version is higher than the one the key last changed at, or equal and the tie-break of
// the client ids favours the other computer. The record's uid, its sync bookkeeping and this
// computer's own per-device settings are never taken from another computer.
class SyncChangeApplier
{
public:
    SyncChangeApplier(const SyncMergeParts& parts, ManagedObjectContext& moc, SyncTaxValueCache& taxValueCache);

    // True when at least one key of the record was taken; the keys taken are added to
    // `affectedKeys` outside a fresh build (it serves the pass's log). `kind` is the record's
    // "_type" when that is a text. Runs on the context's queue.
    bool applySingleChange(const QVariantMap& change, const std::optional<QString>& kind, const QString& uid,
                           qint64 vtRemote, qint64 transactionTimestamp, const QString& remoteClientId,
                           QSet<QString>& affectedKeys);
    // Uid -> history keys whose value this pass took while a save of this computer stamped its
    // own value of the key above the pass's (the bookkeeping the pass stored merged that stamp
    // in): the value the main context holds stands. Outside a fresh build only.
    const QHash<QString, QStringList>& beatenKeys() const { return m_beatenKeys; }

private:
    struct Call;
    // What the merge does with a received key, worked out once per pass from the key's text: a
    // record repeats the same few keys, each otherwise sorted by a dozen name comparisons.
    struct KeyPlan
    {
        enum class Step : quint8 { skip, structured, plain };
        enum class Form : quint8 { other, ignored, seconds, decimal, day };
        QString name; // the attribute
        Step step = Step::skip;
        Form form = Form::other; // of a plain key's value
        bool updated = false;    // the key "updated": the record sets its own update date
    };
    const KeyPlan& planFor(const QString& key);
    // planFor() for the key at `position` in its record. The records one JSON reader parsed share
    // their key texts, so the key met at that position in the record before is most often the very
    // same text again: that is told by its address (or else by its text), without hashing the key.
    const KeyPlan& planFor(const QString& key, qsizetype position);
    BaseSchema* findOrCreate(const std::optional<QString>& kind, const QString& uid, QString& entityName);
    bool changeNewerAsHistory(Call& call, const QString& key);
    void applyValue(Call& call, const QVariant& value, const QString& name);
    void applyStructured(Call& call, const QString& name, const QVariant& value);
    void applyPlain(Call& call, const KeyPlan& plan, const QVariant& value);
    // The date of a day number, converted once per pass: a rebuild meets the same few thousand days
    // in hundreds of thousands of records, and each conversion asks the time zone rules.
    const std::optional<QDateTime>& dateOfDay(qint64 dayNumber);

    SyncMergeParts m_parts;
    ManagedObjectContext& m_moc;
    SyncTaxValueCache& m_taxValueCache;
    QString m_deviceId;
    QStringList m_fixedUids; // see SyncFixedRecords
    QHash<qint64, std::optional<QDateTime>> m_daysSeen;
    std::unordered_map<QString, KeyPlan> m_plans; // by received key; an entry stays where it is
    struct RecentKey
    {
        QString key; // held, so that its text is not freed and its address is no other text's
        const KeyPlan* plan = nullptr;
    };
    static constexpr qsizetype kRecentKeys = 64;
    std::vector<RecentKey> m_recentKeys; // by position in the record
    QHash<QString, QStringList> m_beatenKeys;
};

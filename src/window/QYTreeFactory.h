#pragma once

#include "window/JournalTree.h"
#include "window/QYTreeObject.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMutex>

#include <functional>
#include <optional>

// Builds the source list of one library from what its store and settings hold, and keeps the
// badge counts of the nodes. The build is pure: the caller gathers the records and settings (off
// the main thread, in its own context) into a TreeInput.
class QYTreeFactory
{
public:
    struct Record
    {
        QString uid;
        QString title;
        QString notes;
        bool archived = false;
    };

    struct TreeInput
    {
        bool showPayment = false;     // sShowPayment
        bool showContact = true;      // sShowContact
        bool showCategory = true;     // sShowCategory
        bool showTag = true;          // sShowTag
        bool showUnconfirmed = false; // the user default "ShowUnconfirmed"
        // Records of the groups as fetched: archived ones are already left out when lShowArchived
        // is on (see groupFilter), and are listed dimmed otherwise.
        QList<Record> contacts, categories, tags;
        std::optional<QDateTime> newestImportCreated; // dateCreated of the newest import
        std::optional<QDateTime> newestImportGroup;   // its importGroupDate
        double importDateRecent = 0;                  // sImportDateRecent, seconds since 1970
        QDateTime now;
        QList<QDateTime> journalDates;
        qint64 noDateCount = 0;
        JournalTree::Settings journal;
        QHash<int, QStringList> periodNames;
    };

    static PredicatePtr liveFilter();
    static PredicatePtr unconfirmedFilter();
    static PredicatePtr archivedFilter();
    static PredicatePtr notDeletedFilter();
    // The fetch of a group's records: live when lShowArchived is on, otherwise not deleted.
    static PredicatePtr groupFilter(bool showArchived);

    // The unconfirmed badge rule for a node predicate.
    static PredicatePtr badgeForInboxWidthPredicate(const PredicatePtr& predicate, bool showUnconfirmed);
    // The first import moment the recent-imports node lists: a day before the newest import's
    // creation, no earlier than the reset moment, else the start of today.
    static QDateTime recentBarrier(const std::optional<QDateTime>& newestImportCreated, double importDateRecent,
                                   const QDateTime& now);

    static QList<QYTreeObjectPtr> generateContent(const TreeInput& input);
};

// The badge counts of a tree, keyed by the text of each badge predicate so that a rebuilt tree shows
// the known counts at once. Counting runs off the main thread, writing badges on it.
class BadgeCounts
{
public:
    using Counter = std::function<qint64(const PredicatePtr&)>;
    // Counts every badge predicate of the nodes, depth first; `stop` ends the pass early.
    void countNodes(const QList<QYTreeObjectPtr>& nodes, const Counter& count, const std::function<bool()>& stop = {});
    // Writes the compact counts into the nodes and resets their count to -1.
    void applyBadges(const QList<QYTreeObjectPtr>& nodes) const;
    // Moves a known count by `change` (saved documents that entered or left the badge's node); an
    // absent one is zero.
    void adjust(const QString& key, qint64 change);
    std::optional<qint64> cached(const QString& key) const;

private:
    mutable QMutex m_mutex;
    QHash<QString, qint64> m_counts;
};

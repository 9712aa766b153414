#pragma once

#include "foundation/Throttle.h"
#include "window/BadgeScheduler.h"
#include "window/QYTreeFactory.h"
#include "window/SavedDocuments.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <memory>

class ManagedObjectContext;
struct Notification;
class SourceTreeModel;

// Keeps the source list of one library current: reads the library and rebuilds the tree off the
// main thread after every view refresh of the sync engine, takes a new tree over only when it
// differs, and counts the badges on the counting queue when the timer finds them stale. Saves of
// the library's context that change only documents are followed from their changes, taken together
// while they come faster than the main loop turns and then at most once an interval (an import's
// saves redraw the tree a few times a second, not once each): the tree's input moves on by them (the tree is
// built again only when they change it) and each badge changes by the documents that entered or
// left its node, so that an import into a large library does not read and count it all again for
// every document. The main thread never waits for a build or a count.
class MainViewController : public QObject
{
    Q_OBJECT
public:
    MainViewController(std::shared_ptr<ManagedObjectContext> context, SourceTreeModel* model,
                       QHash<int, QStringList> periodNames, QObject* parent = nullptr);
    ~MainViewController() override;

    // Starts observing: the first tree and its badges.
    void start();
    // Stops observing; builds and counts in flight are dropped when they end.
    void stop();
    void updateContent(bool force = false);
    // Follows the saves waiting for the end of their interval now (an import has ended).
    void followWaitingSaves() { m_follow.flush(); }

    // What the import progress area below the source list shows for a report of the import
    // queue (`max` jobs, `value` done) while the import is or is not being stopped.
    struct Progress
    {
        bool barHidden = true; // the archive switch shows in its place
        bool indeterminate = false;
        bool stopHidden = true;
        double maximum = 0;
        double value = 0;
        bool operator==(const Progress&) const = default;
    };
    static Progress progressFor(double max, double value, bool cancelled);

    int treesApplied() const { return m_treesApplied; }
    // How often the library was read for a tree (the first tree included).
    int treeReadings() const { return m_treeReadings; }
    int badgePasses() const { return m_badgePasses; }
    // True while a tree is built, or saves wait to be followed.
    bool isBuilding() const { return m_building || m_followQueued; }

signals:
    void treeApplied();
    void badgesApplied();

private:
    // Builds a tree off the main thread, from `input` or else from a reading of the library.
    void build(std::optional<QYTreeFactory::TreeInput> input, bool force);
    void applyTree(quint64 generation, QList<QYTreeObjectPtr> roots, QYTreeFactory::TreeInput input, bool force);
    void countBadges();
    void documentsSaved(const SavedDocuments& saved);
    void followSaves();

    std::shared_ptr<ManagedObjectContext> m_context;
    SourceTreeModel* m_model;
    QHash<int, QStringList> m_periodNames;
    std::shared_ptr<BadgeCounts> m_counts = std::make_shared<BadgeCounts>();
    std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
    BadgeScheduler m_badges;
    QTimer m_timer;
    quint64 m_generation = 0;
    bool m_building = false;
    bool m_reading = false;                          // the build in flight reads the library
    std::optional<QYTreeFactory::TreeInput> m_input; // of the newest tree, moved on by the saves since
    SavedDocuments m_saved;                          // saves not yet followed
    bool m_followQueued = false;
    Throttle m_follow{std::chrono::milliseconds(100)}; // saves followed at most once an interval
    bool m_countAgain = false; // badges changed during a count, which may or may not hold the change
    bool m_readAgain = false;  // saves came during a reading
    bool m_changedSinceTick = false;
    int m_treeReadings = 0;
    bool m_observing = false;
    int m_treesApplied = 0;
    int m_badgePasses = 0;
    void renameRecordOfNode(const Notification& notification);

    int m_saveObserver = 0;
    int m_viewObserver = 0;
    int m_titleObserver = 0;
    int m_treeObserver = 0;
    int m_badgeObserver = 0;
};

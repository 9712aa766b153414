#pragma once

#include "window/BadgeScheduler.h"
#include "window/QYTreeFactory.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <memory>

class ManagedObjectContext;
struct Notification;
class SourceTreeModel;

// Keeps the source list of one library current: rebuilds the tree off the main thread after every
// save of the library's context and every view refresh of the sync engine, takes a new tree over
// only when it differs, and counts the badges on the counting queue when the timer finds them stale.
// The main thread never waits for a build or a count.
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
    int badgePasses() const { return m_badgePasses; }
    bool isBuilding() const { return m_building; }

signals:
    void treeApplied();
    void badgesApplied();

private:
    void applyTree(quint64 generation, QList<QYTreeObjectPtr> roots, bool force);
    void countBadges();

    std::shared_ptr<ManagedObjectContext> m_context;
    SourceTreeModel* m_model;
    QHash<int, QStringList> m_periodNames;
    std::shared_ptr<BadgeCounts> m_counts = std::make_shared<BadgeCounts>();
    std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
    BadgeScheduler m_badges;
    QTimer m_timer;
    quint64 m_generation = 0;
    bool m_building = false;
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

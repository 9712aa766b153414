#include "window/MainViewController.h"

#include "foundation/FreePages.h"
#include "foundation/MainThread.h"
#include "foundation/MuraLogger.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Notifications.h"
#include "foundation/OperationQueue.h"
#include "foundation/UserDefaults.h"
#include "store/ChangeSet.h"
#include "store/ManagedObjectContext.h"
#include "window/SourceTreeModel.h"
#include "window/TreeCommands.h"
#include "window/TreeInputReader.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

// One tree build and one badge count at a time, beside the list's queries. The main thread never
// waits for them (their work waits for the main context), so they live as long as the program.
OperationQueue& treeQueue()
{
    static OperationQueue queue(QStringLiteral("tree builds"), 1);
    return queue;
}

OperationQueue& badgeQueue()
{
    static OperationQueue queue(QStringLiteral("badge counts"), 1);
    return queue;
}

} // namespace

MainViewController::MainViewController(std::shared_ptr<ManagedObjectContext> context, SourceTreeModel* model,
                                       QHash<int, QStringList> periodNames, QObject* parent)
    : QObject(parent),
      m_context(std::move(context)),
      m_model(model),
      m_periodNames(std::move(periodNames)),
      m_badges([this] { countBadges(); })
{
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, [this] { m_badges.tick(); });
}

MainViewController::~MainViewController()
{
    stop();
}

void MainViewController::start()
{
    if (m_observing || !m_context)
        return;
    m_observing = true;
    QPointer<MainViewController> self(this);
    const auto later = [self] {
        zqRunOnMainAsync([self] {
            if (self)
                self->updateContent();
        });
    };
    m_saveObserver =
        m_context->addObserver(ContextEvent::DidSave, [later](ManagedObjectContext&, const ChangeSet&) { later(); });
    m_viewObserver = NotificationCenter::defaultCenter().addObserver(NOTIFICATION_shouldUpdateView, nullptr,
                                                                     [later](const Notification&) { later(); });
    // The sync engine's notices: a tree that changed (always rebuilt when the notice says true),
    // and badges that are stale, counted at the next tick.
    m_treeObserver = NotificationCenter::defaultCenter().addObserver(
        NOTIFICATION_shouldUpdateTree, nullptr, [self](const Notification& notification) {
            const bool force = notification.value.typeId() == QMetaType::Bool && notification.value.toBool();
            zqRunOnMainAsync([self, force] {
                if (self)
                    self->updateContent(force);
            });
        });
    m_badgeObserver = NotificationCenter::defaultCenter().addObserver(NOTIFICATION_shouldUpdateBadge, nullptr,
                                                                      [self](const Notification&) {
                                                                          zqRunOnMainAsync([self] {
                                                                              if (self)
                                                                                  self->m_badges.markStale();
                                                                          });
                                                                      });
    m_titleObserver = NotificationCenter::defaultCenter().addObserver(NOTIFICATION_updateTreeNodeTitle, nullptr,
                                                                      [self](const Notification& notification) {
                                                                          if (self)
                                                                              self->renameRecordOfNode(notification);
                                                                      });
    m_timer.start();
    updateContent(true);
}

void MainViewController::stop()
{
    if (!m_observing)
        return;
    m_observing = false;
    m_alive->store(false);
    m_alive = std::make_shared<std::atomic<bool>>(true);
    m_badges.stop();
    m_timer.stop();
    m_context->removeObserver(m_saveObserver);
    NotificationCenter::defaultCenter().removeObserver(m_viewObserver);
    NotificationCenter::defaultCenter().removeObserver(m_titleObserver);
    NotificationCenter::defaultCenter().removeObserver(m_treeObserver);
    NotificationCenter::defaultCenter().removeObserver(m_badgeObserver);
}

void MainViewController::renameRecordOfNode(const Notification& notification)
{
    // Only nodes of this controller's tree are renamed here.
    const auto* node = static_cast<const QYTreeObject*>(notification.object);
    if (!node) {
        MuraLogger::warning(QStringLiteral("Invalid notification object for handleUpdateTreeNodeTitle"));
        return;
    }
    if (!nodeForObject(m_model->roots(), node))
        return;
    if (!m_context) {
        MuraLogger::warning(QStringLiteral("No moc in library for handleUpdateTreeNodeTitle"));
        return;
    }
    const QString uid = node->entityUid().isEmpty() ? node->uid() : node->entityUid();
    if (uid.isEmpty() || node->title().isEmpty()) {
        MuraLogger::warning(QStringLiteral("Tree object missing uid or title"));
        return;
    }
    // Nodes without a record (smart filters, groups) change nothing.
    TreeCommands(m_context.get()).rename(uid, node->title());
}

void MainViewController::updateContent(bool force)
{
    if (!m_observing)
        return;
    const quint64 generation = ++m_generation;
    m_building = true;
    const std::shared_ptr<ManagedObjectContext> parent = m_context;
    const std::shared_ptr<std::atomic<bool>> alive = m_alive;
    const QHash<int, QStringList> names = m_periodNames;
    const bool showUnconfirmed = UserDefaults::standard().boolForKey(QStringLiteral("ShowUnconfirmed"));
    QPointer<MainViewController> self(this);
    treeQueue().addOperation([=] {
        if (!*alive)
            return;
        const auto context = parent->zqPrivateMOC();
        QList<QYTreeObjectPtr> roots;
        context->performAndWait([&] {
            roots = QYTreeFactory::generateContent(
                readTreeInput(*context, QDateTime::currentDateTimeUtc(), showUnconfirmed, names));
        });
        zqRunOnMainAsync([self, alive, generation, roots = std::move(roots), force]() mutable {
            if (self && *alive)
                self->applyTree(generation, std::move(roots), force);
        });
    });
}

void MainViewController::applyTree(quint64 generation, QList<QYTreeObjectPtr> roots, bool force)
{
    if (generation != m_generation)
        return;
    m_building = false;
    // Known counts show at once; the tree is counted anew with the next tick.
    m_counts->applyBadges(roots);
    if (m_model->setRoots(std::move(roots), force))
        ++m_treesApplied;
    m_badges.markStale();
    m_badges.tick();
    emit treeApplied();
}

void MainViewController::countBadges()
{
    const QList<QYTreeObjectPtr> roots = m_model->roots();
    const std::shared_ptr<ManagedObjectContext> parent = m_context;
    const std::shared_ptr<std::atomic<bool>> alive = m_alive;
    const std::shared_ptr<BadgeCounts> counts = m_counts;
    QPointer<MainViewController> self(this);
    badgeQueue().addOperation([=] {
        if (*alive) {
            const auto context = parent->zqPrivateMOC();
            context->performAndWait([&] {
                counts->countNodes(
                    roots, [&](const PredicatePtr& p) { return context->zqCount(QStringLiteral("DocumentSchema"), p); },
                    [&] { return !*alive; });
            });
            // The pass read much of the file through the store's connection, whose cache would
            // keep those pages for its life; the next pass reads them again from the system's cache.
            if (const PersistentStorePtr& store = parent->persistentStore())
                store->releaseCachedPages();
            returnFreePages();
        }
        zqRunOnMainAsync([self, alive, counts] {
            if (!self)
                return;
            self->m_badges.finished();
            if (!*alive)
                return;
            counts->applyBadges(self->m_model->roots());
            self->m_model->badgesChanged();
            ++self->m_badgePasses;
            NotificationCenter::defaultCenter().post(NOTIFICATION_shouldUpdateTreeCell);
            emit self->badgesApplied();
        });
    });
}

MainViewController::Progress MainViewController::progressFor(double max, double value, bool cancelled)
{
    Progress p;
    p.maximum = max;
    p.value = value;
    // An empty queue reports max = value = 0: done.
    p.barHidden = value >= max;
    p.indeterminate = value == 0 || cancelled;
    p.stopHidden = cancelled || p.barHidden;
    return p;
}

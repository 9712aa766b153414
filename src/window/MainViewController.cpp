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
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Badges that may be off by a save that came during a count are counted again once the
        // saves pause for a tick.
        const bool quiet = !std::exchange(m_changedSinceTick, false);
        if (quiet && std::exchange(m_countAgain, false))
            m_badges.markStale();
        // A reading that saves came during may hold some of them twice in its document counts.
        if (quiet && std::exchange(m_readAgain, false))
            updateContent();
        m_badges.tick();
    });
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
        m_context->addObserver(ContextEvent::DidSave, [self](ManagedObjectContext&, const ChangeSet& changes) {
            // The records of the change set are readable only here.
            auto saved = std::make_shared<SavedDocuments>();
            saved->add(changes);
            if (saved->isEmpty())
                return;
            zqRunOnMainAsync([self, saved] {
                if (self)
                    self->documentsSaved(*saved);
            });
        });
    m_viewObserver = NotificationCenter::defaultCenter().addObserver(
        NOTIFICATION_shouldUpdateView, nullptr, [later](const Notification& notification) {
            if (!SavedDocuments::followedBySaves(notification))
                later();
        });
    // The sync engine's notices: a tree that changed (always rebuilt when the notice says true),
    // and badges that are stale, counted at the next tick.
    m_treeObserver = NotificationCenter::defaultCenter().addObserver(
        NOTIFICATION_shouldUpdateTree, nullptr, [self](const Notification& notification) {
            if (SavedDocuments::followedBySaves(notification))
                return;
            const bool force = notification.value.typeId() == QMetaType::Bool && notification.value.toBool();
            zqRunOnMainAsync([self, force] {
                if (self)
                    self->updateContent(force);
            });
        });
    m_badgeObserver = NotificationCenter::defaultCenter().addObserver(
        NOTIFICATION_shouldUpdateBadge, nullptr, [self](const Notification& notification) {
            if (SavedDocuments::followedBySaves(notification))
                return;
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
    build(std::nullopt, force);
}

void MainViewController::build(std::optional<QYTreeFactory::TreeInput> given, bool force)
{
    if (!m_observing)
        return;
    const quint64 generation = ++m_generation;
    m_building = true;
    m_reading = !given;
    if (m_reading) {
        // The reading holds every save before it.
        m_saved = SavedDocuments();
        ++m_treeReadings;
    }
    const std::shared_ptr<ManagedObjectContext> parent = m_context;
    const std::shared_ptr<std::atomic<bool>> alive = m_alive;
    const QHash<int, QStringList> names = m_periodNames;
    const bool showUnconfirmed = UserDefaults::standard().boolForKey(QStringLiteral("ShowUnconfirmed"));
    QPointer<MainViewController> self(this);
    treeQueue().addOperation([=] {
        if (!*alive)
            return;
        QYTreeFactory::TreeInput input;
        if (given) {
            input = *given;
            input.now = QDateTime::currentDateTimeUtc();
        } else {
            const auto context = parent->zqPrivateMOC();
            context->performAndWait(
                [&] { input = readTreeInput(*context, QDateTime::currentDateTimeUtc(), showUnconfirmed, names); });
        }
        QList<QYTreeObjectPtr> roots = QYTreeFactory::generateContent(input);
        zqRunOnMainAsync(
            [self, alive, generation, roots = std::move(roots), input = std::move(input), force]() mutable {
                if (self && *alive)
                    self->applyTree(generation, std::move(roots), std::move(input), force);
            });
    });
}

void MainViewController::documentsSaved(const SavedDocuments& saved)
{
    m_saved.add(saved);
    if (m_followQueued)
        return;
    m_followQueued = true;
    zqRunOnMainAsync(this, [this] {
        // Each following draws the tree again: saves in quick succession are followed together.
        m_follow.request([this] {
            m_followQueued = false;
            followSaves();
        });
    });
}

void MainViewController::followSaves()
{
    if (!m_observing || m_saved.isEmpty())
        return;
    // A reading in flight may or may not hold these saves: they are followed once it is in.
    if (m_reading || !m_input)
        return;
    const SavedDocuments saved = std::exchange(m_saved, SavedDocuments());
    const std::optional<QYTreeFactory::TreeInput> next = saved.advance(*m_input);
    if (!next) {
        updateContent();
        return;
    }
    // Each badge moves by the documents that entered or left its node.
    QSet<QString> seen;
    bool counted = true;
    const std::function<void(const QList<QYTreeObjectPtr>&)> adjust = [&](const QList<QYTreeObjectPtr>& nodes) {
        for (const QYTreeObjectPtr& node : nodes) {
            if (const PredicatePtr& badge = node->badgePredicate()) {
                const QString key = badge->format();
                if (key.size() >= 2 && !seen.contains(key)) {
                    seen.insert(key);
                    if (const std::optional<qint64> change = saved.countChange(*badge))
                        m_counts->adjust(key, *change);
                    else
                        counted = false;
                }
            }
            adjust(node->children());
        }
    };
    adjust(m_model->roots());
    m_changedSinceTick = true;
    if (!counted)
        m_badges.markStale();
    else if (m_badges.isCounting())
        m_countAgain = true;
    m_counts->applyBadges(m_model->roots());
    m_model->badgesChanged();
    NotificationCenter::defaultCenter().post(NOTIFICATION_shouldUpdateTreeCell);
    emit badgesApplied();

    const bool sameTree = SavedDocuments::sameTree(*m_input, *next);
    m_input = next;
    if (!sameTree)
        build(*next, false);
}

void MainViewController::applyTree(quint64 generation, QList<QYTreeObjectPtr> roots, QYTreeFactory::TreeInput input,
                                   bool force)
{
    if (generation != m_generation)
        return;
    const bool reading = std::exchange(m_reading, false);
    m_building = false;
    m_input = std::move(input);
    // Known counts show at once. The tree is counted anew with the next tick after a reading or
    // when it changed; a tree built from saves the same as the shown one keeps the counts they
    // moved on.
    m_counts->applyBadges(roots);
    const bool taken = m_model->setRoots(std::move(roots), force);
    if (taken)
        ++m_treesApplied;
    if (taken || reading) {
        m_badges.markStale();
        m_badges.tick();
    }
    emit treeApplied();
    // Saves that came during the build.
    if (!m_saved.isEmpty()) {
        m_readAgain = m_readAgain || reading;
        followSaves();
    }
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

/*
 * Keeps the number of live documents and announces it when it differs from the last one. Two
 * notifications lead to a count: the first sync read counts directly and once, while later hints
 * go to the main thread and through the throttle. Both end in countDocuments(), which queries the
 * store and passes the result to setCount().
 */
#include "library/DocumentCounter.h"

#include "library/QYTabrinoLibrary.h"

#include "model/DocumentSchema.h"

#include "store/ManagedObjectContext.h"
#include "store/Predicate.h"

#include "foundation/Identifiers.h"
#include "foundation/MainThread.h"
#include "foundation/MuraLogger.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Notifications.h"
#include "foundation/OperationQueue.h"

namespace {
const QString kLiveDocuments = QStringLiteral("(deleted_ <> TRUE AND archived <> TRUE)");
}

DocumentCounter::DocumentCounter(std::weak_ptr<QYTabrinoLibrary> library, Changed changed,
                                 std::function<void()> firstCounted)
    : m_library(std::move(library)),
      m_changed(std::move(changed)),
      m_firstCounted(std::move(firstCounted)),
      m_self(std::make_shared<DocumentCounter*>(this))
{
    // Locking this pointer shows that the counter still exists but does not keep it alive, so the
    // blocks must run on the thread that destroys it. Each deferred step locks again, as the
    // counter may go in between.
    std::weak_ptr<DocumentCounter*> weak = m_self;
    // The first sync read announces itself under this process's id.
    m_observers.add(zqInstanceUID(), OperationQueue::mainQueue(), [weak](const Notification&) {
        const auto self = weak.lock();
        if (!self || (*self)->m_firstDone)
            return;
        (*self)->m_firstDone = true;
        (*self)->countDocuments();
        if ((*self)->m_firstCounted)
            (*self)->m_firstCounted();
    });
    m_observers.add(NOTIFICATION_shouldCheckDocumentCount, nullptr, [weak](const Notification&) {
        zqRunOnMainAsync([weak] {
            if (const auto self = weak.lock())
                (*self)->m_throttle.request([weak] {
                    if (const auto counter = weak.lock())
                        (*counter)->countDocuments();
                });
        });
    });
}

void DocumentCounter::setCount(qint64 count)
{
    // The count starts at 0, so a first count of an empty library announces nothing.
    if (count == m_count) {
        MuraLogger::debug(QStringLiteral("Document Count = unchanged"));
        return;
    }
    // Stored before the announcement, so observers that ask count() get the new number.
    m_count = count;
    MuraLogger::debug(QStringLiteral("Document Count = ") + QString::number(count));
    NotificationCenter::defaultCenter().postValue(NOTIFICATION_didChangeDocumentCount, count);
    if (m_changed)
        m_changed(count);
}

void DocumentCounter::countDocuments()
{
    const auto library = m_library.lock();
    // Without an open library the last number stays.
    if (!library || !library->moc())
        return;
    setCount(
        library->moc()->zqCount(QString::fromUtf16(DocumentSchema::kEntityName), Predicate::parse(kLiveDocuments)));
}

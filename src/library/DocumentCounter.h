#pragma once

#include "foundation/Throttle.h"
#include "foundation/ZqNotificationObserver.h"

#include <QtGlobal>

#include <functional>
#include <memory>

class QYTabrinoLibrary;

// The number of live documents (neither deleted nor archived) of an open library: counted at the
// first sync read and whenever a change may have altered it. Counting is a pass over every
// document, so after the saves of an import it runs twice a second at most, and once more after
// the last of them. Every new number is announced (NOTIFICATION_didChangeDocumentCount) and handed
// to `changed`. Main thread.
class DocumentCounter
{
public:
    using Changed = std::function<void(qint64 count)>;
    // `firstCounted` runs once, after the count of the first sync read.
    DocumentCounter(std::weak_ptr<QYTabrinoLibrary> library, Changed changed = {},
                    std::function<void()> firstCounted = {});
    DocumentCounter(const DocumentCounter&) = delete;
    DocumentCounter& operator=(const DocumentCounter&) = delete;

    qint64 count() const { return m_count; }
    void setCount(qint64 count);
    // Counts at once.
    void countDocuments();

private:
    std::weak_ptr<QYTabrinoLibrary> m_library;
    Changed m_changed;
    std::function<void()> m_firstCounted;
    qint64 m_count = 0;
    bool m_firstDone = false;
    Throttle m_throttle{std::chrono::milliseconds(500)};
    ZqNotificationObserver m_observers;
    // Last: the observers' blocks hold it weakly, so none runs once this object is gone.
    std::shared_ptr<DocumentCounter*> m_self;
};

#pragma once

#include "foundation/NotificationCenter.h"

#include <QList>

class OperationQueue;

// Keeps the block registrations an owner made on the default notification centre and removes them
// all together: on remove() and when destroyed.
class ZqNotificationObserver
{
public:
    ZqNotificationObserver() = default;
    ~ZqNotificationObserver();
    ZqNotificationObserver(const ZqNotificationObserver&) = delete;
    ZqNotificationObserver& operator=(const ZqNotificationObserver&) = delete;

    // Observes `name` from any sender. The block runs on `queue` (which must outlive the
    // registration): at once when the post is made on that queue, later otherwise; with no queue
    // it runs on the posting thread.
    void add(const QString& name, OperationQueue* queue, NotificationCenter::Block block);
    void remove();

    int count() const { return static_cast<int>(m_tokens.size()); }

private:
    QList<int> m_tokens;
};

#include "foundation/ZqNotificationObserver.h"

#include "foundation/OperationQueue.h"

ZqNotificationObserver::~ZqNotificationObserver()
{
    remove();
}

void ZqNotificationObserver::add(const QString& name, OperationQueue* queue, NotificationCenter::Block block)
{
    NotificationCenter::Block delivery = std::move(block);
    if (queue != nullptr) {
        delivery = [queue, block = std::move(delivery)](const Notification& notification) {
            // At once when posted on that queue; otherwise queued without waiting, so a poster
            // never blocks on a queue that may itself be waiting for the poster.
            if (queue->isCurrentQueue())
                block(notification);
            else
                queue->addOperation([block, notification] { block(notification); });
        };
    }
    m_tokens.append(NotificationCenter::defaultCenter().addObserver(name, nullptr, std::move(delivery)));
}

void ZqNotificationObserver::remove()
{
    for (int token : std::as_const(m_tokens))
        NotificationCenter::defaultCenter().removeObserver(token);
    m_tokens.clear();
}

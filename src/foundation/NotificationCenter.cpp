#include "foundation/NotificationCenter.h"

#include "foundation/MainThread.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace {

struct Observer
{
    int token = 0;
    QString name;
    const void* object = nullptr;
    NotificationCenter::Block block;
    std::atomic<bool> removed{false};
};

} // namespace

struct NotificationCenter::Private
{
    mutable std::mutex mutex;
    std::vector<std::shared_ptr<Observer>> observers;
    int lastToken = 0;

    void post(const Notification& notification)
    {
        std::vector<std::shared_ptr<Observer>> matching;
        {
            std::lock_guard lock(mutex);
            for (const auto& observer : observers) {
                if ((observer->name.isEmpty() || observer->name == notification.name)
                    && (observer->object == nullptr || observer->object == notification.object))
                    matching.push_back(observer);
            }
        }
        // Called outside the lock so that blocks may add, remove and post themselves.
        for (const auto& observer : matching) {
            if (!observer->removed.load(std::memory_order_acquire))
                observer->block(notification);
        }
    }
};

NotificationCenter::NotificationCenter() : d(std::make_shared<Private>())
{
}

NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter()
{
    // Never destroyed: observers may be removed by objects torn down at process exit.
    static NotificationCenter* const center = new NotificationCenter;
    return *center;
}

int NotificationCenter::addObserver(const QString& name, const void* object, Block block)
{
    auto observer = std::make_shared<Observer>();
    observer->name = name;
    observer->object = object;
    observer->block = std::move(block);
    std::lock_guard lock(d->mutex);
    observer->token = ++d->lastToken;
    d->observers.push_back(observer);
    return observer->token;
}

void NotificationCenter::removeObserver(int token)
{
    std::lock_guard lock(d->mutex);
    for (auto it = d->observers.begin(); it != d->observers.end(); ++it) {
        if ((*it)->token == token) {
            (*it)->removed.store(true, std::memory_order_release);
            d->observers.erase(it);
            return;
        }
    }
}

void NotificationCenter::post(const QString& name, const void* object, const QVariantMap& userInfo)
{
    d->post(Notification{name, object, userInfo, {}});
}

void NotificationCenter::post(const Notification& notification)
{
    d->post(notification);
}

void NotificationCenter::postValue(const QString& name, const QVariant& value, const QVariantMap& userInfo)
{
    d->post(Notification{name, nullptr, userInfo, value});
}

void NotificationCenter::postOnMain(const QString& name, const void* object, const QVariantMap& userInfo)
{
    postOnMain(Notification{name, object, userInfo, {}});
}

void NotificationCenter::postOnMain(Notification notification)
{
    // The centre's state is shared so that a post already queued survives the centre.
    zqRunOnMainAsync([state = d, notification = std::move(notification)] { state->post(notification); });
}

void NotificationCenter::postValueOnMain(const QString& name, const QVariant& value, const QVariantMap& userInfo)
{
    postOnMain(Notification{name, nullptr, userInfo, value});
}

int NotificationCenter::observerCount() const
{
    std::lock_guard lock(d->mutex);
    return static_cast<int>(d->observers.size());
}

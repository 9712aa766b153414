#pragma once

#include "foundation/Notification.h"

#include <functional>
#include <memory>

// In-process notifications by name. Observers are blocks; post() calls them synchronously on the
// posting thread, in the order they were added. Safe to use from any thread. An observer removed
// while a post is under way is not called after its removal.
class NotificationCenter
{
public:
    using Block = std::function<void(const Notification&)>;

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    static NotificationCenter& defaultCenter();

    // Observes `name` (every name when empty) from `object` (any sender when nullptr).
    // Returns the token for removeObserver(); tokens are never 0 and never reused.
    int addObserver(const QString& name, const void* object, Block block);
    // Unknown tokens (and 0) are ignored. A call already under way on another thread is not
    // waited for (that wait could deadlock against a block hopping to the caller's thread).
    void removeObserver(int token);

    void post(const QString& name, const void* object = nullptr, const QVariantMap& userInfo = {});
    void post(const Notification& notification);
    // Posts a notification whose object is a value.
    void postValue(const QString& name, const QVariant& value, const QVariantMap& userInfo = {});

    // Posts later on the main thread and returns at once (also when called there).
    void postOnMain(const QString& name, const void* object = nullptr, const QVariantMap& userInfo = {});
    void postOnMain(Notification notification);
    void postValueOnMain(const QString& name, const QVariant& value, const QVariantMap& userInfo = {});

    int observerCount() const;

private:
    struct Private;
    std::shared_ptr<Private> d;
};

#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

class QObject;

// Hops between worker threads and the main thread (the thread of the QCoreApplication, whose event
// loop is the main queue). Views, the main store context, user questions and notifications belong
// there; code that may run anywhere reaches it through these helpers.
//
// The synchronous hops block the caller until the main loop has run the work. They must never be
// used from work that the main thread itself is waiting for.

// True on the thread of the QCoreApplication; false anywhere else and when no application exists.
bool isMainThread();

// True only on the main thread. A background thread is never the main queue, whatever queue (or
// none) it happens to be running.
bool zqIsMainQueue();

namespace mainthread_detail {
// The hop itself: `fn` on the main thread, the caller waiting; an exception is passed on.
void runOnMainSync(const std::function<void()>& fn);
} // namespace mainthread_detail

// Runs `fn` at once when called on the main thread, otherwise on the main loop, and returns its
// result after it has finished. An exception thrown by `fn` is passed on to the caller. A thread of
// a pool gives its place in the pool to others while it waits.
template <typename Fn>
auto zqRunOnMainSync(Fn&& fn) -> std::invoke_result_t<Fn&>
{
    using Result = std::invoke_result_t<Fn&>;
    if (isMainThread())
        return fn();
    if constexpr (std::is_void_v<Result>) {
        mainthread_detail::runOnMainSync([&] { fn(); });
    } else {
        std::optional<Result> result;
        mainthread_detail::runOnMainSync([&] { result.emplace(fn()); });
        return std::move(*result);
    }
}

// Queues `fn` on the main loop and returns at once, also when called on the main thread.
// An exception thrown by `fn` is logged.
void zqRunOnMainAsync(std::function<void()> fn);
// The same for work of `receiver`, an object of the main thread: dropped when the object is gone
// by the time the main loop comes to it.
void zqRunOnMainAsync(const QObject* receiver, std::function<void()> fn);

// The script host's name for zqRunOnMainSync.
template <typename Fn>
auto zqRunOnMainActorSync(Fn&& fn) -> std::invoke_result_t<Fn&>
{
    return zqRunOnMainSync(std::forward<Fn>(fn));
}

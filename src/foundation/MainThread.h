#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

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

// Runs `fn` at once when called on the main thread, otherwise on the main loop, and returns after it
// has finished. An exception thrown by `fn` is passed on to the caller.
void zqRunOnMainSync(const std::function<void()>& fn);

// The same hop under the name the PDF editing model uses.
inline void zqRunSyncOnMain(const std::function<void()>& fn)
{
    zqRunOnMainSync(fn);
}

// Queues `fn` on the main loop and returns at once, also when called on the main thread.
// An exception thrown by `fn` is logged.
void zqRunOnMainAsync(std::function<void()> fn);

namespace mainthread_detail {
// Logs that main-thread-only work was started elsewhere.
void reportNotOnMainThread(const char* function);
} // namespace mainthread_detail

// Runs `fn` on the main thread (directly when already there, otherwise by a synchronous hop) and
// returns its result; an exception thrown by `fn` is passed on to the caller.
template <typename Fn>
auto zqRunOnMainActorSync(Fn&& fn) -> std::invoke_result_t<Fn&>
{
    using Result = std::invoke_result_t<Fn&>;
    if (isMainThread())
        return fn();
    if constexpr (std::is_void_v<Result>) {
        zqRunOnMainSync([&] { fn(); });
    } else {
        std::optional<Result> result;
        zqRunOnMainSync([&] { result.emplace(fn()); });
        return std::move(*result);
    }
}

// Runs `fn` on the calling thread, which must be the main thread, and returns its result (an
// exception is passed on). Called elsewhere, the misuse is logged and the work hops to the main
// thread instead of racing with it.
template <typename Fn>
auto zqAssumeMainActor(Fn&& fn) -> std::invoke_result_t<Fn&>
{
    if (!isMainThread())
        mainthread_detail::reportNotOnMainThread("zqAssumeMainActor");
    return zqRunOnMainActorSync(fn);
}

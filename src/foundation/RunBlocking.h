#pragma once

#include <chrono>
#include <functional>

// An asynchronous piece of work: it is handed a `done` callback and calls it once when it has
// finished, from any thread and possibly after it has returned. Further calls do nothing.
using ZQAsyncBlock = std::function<void(std::function<void()> done)>;

// Starts `fn` on the store pool and waits at most `timeout` for it to call its `done`. Returns true
// when it finished within the limit. Work that overruns is not stopped: it keeps running and must
// not refer to anything the caller owns on its stack.
// Refused on the main thread (logged, `fn` not started, false): the work it waits for typically
// needs the main loop, which the wait would block.
[[nodiscard]] bool zqRunBlocking(std::chrono::milliseconds timeout, ZQAsyncBlock fn);

// The same for work that has finished when it returns.
[[nodiscard]] bool zqRunBlocking(std::chrono::milliseconds timeout, std::function<void()> fn);

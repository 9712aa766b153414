// The scanner backends' frontend tester hands each page over through a reader thread that turns on
// asynchronous cancellation and is cancelled when the page ends. A thread cancelled asynchronously
// may die anywhere, also inside the C library while it holds a lock (the thread-creation lock under
// the sanitizers), and the next scan then waits for that lock for good. The test programs that scan
// keep such requests deferred: the reader then ends at its next cancellation point (its write to
// the pipe, where it waits when the frontend stops reading), which holds no lock.
#include <dlfcn.h>
#include <pthread.h>

extern "C" __attribute__((visibility("default"))) int pthread_setcanceltype(int type, int* oldType)
{
    using SetCancelType = int (*)(int, int*);
    static const auto next = reinterpret_cast<SetCancelType>(dlsym(RTLD_NEXT, "pthread_setcanceltype"));
    return next(type == PTHREAD_CANCEL_ASYNCHRONOUS ? PTHREAD_CANCEL_DEFERRED : type, oldType);
}

#include "foundation/ZQAsyncBlockOperation.h"

#include "foundation/Executor.h"
#include "foundation/MuraLogger.h"

#include <memory>
#include <semaphore>

ZQAsyncBlockOperation::ZQAsyncBlockOperation(ZQAsyncBlock block) : m_block(std::move(block))
{
}

void ZQAsyncBlockOperation::main()
{
    if (!m_block)
        return;
    // Shared with `done`, which may be called late or more than once.
    auto finished = std::make_shared<std::counting_semaphore<>>(0);
    try {
        m_block([finished] { finished->release(); });
    } catch (const std::exception& e) {
        MuraLogger::error(QStringLiteral("ZQAsyncBlockOperation: exception: ") + QString::fromUtf8(e.what()));
        return;
    } catch (...) {
        MuraLogger::error(QStringLiteral("ZQAsyncBlockOperation: exception"));
        return;
    }
    const Executor::BlockingWait wait;
    finished->acquire();
}

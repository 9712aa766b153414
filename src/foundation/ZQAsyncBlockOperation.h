#pragma once

#include "foundation/Operation.h"
#include "foundation/RunBlocking.h"

// Runs asynchronous work as an ordinary queue operation: the operation counts as executing until
// the work has called its `done`, so a serial queue runs such work strictly one after another.
// The work must not need the thread the queue runs on, nor the main thread when the main thread
// waits for the queue.
class ZQAsyncBlockOperation : public Operation
{
public:
    explicit ZQAsyncBlockOperation(ZQAsyncBlock block);

protected:
    void main() override;

private:
    ZQAsyncBlock m_block;
};

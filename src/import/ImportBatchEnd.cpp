/*
 * Hands the batch's closing work, if any, to the main thread.
 */
#include "import/ImportBatchEnd.h"

#include "foundation/MainThread.h"

ImportBatchEnd::~ImportBatchEnd()
{
    if (m_work)
        zqRunOnMainAsync(std::move(m_work));
}

#pragma once

#include "foundation/Operation.h"

#include <functional>
#include <memory>
#include <vector>

// A block job of the import queue that keeps what it was given to hold (the module's job count,
// the end of its batch) until it has run or the queue dropped it.
class ImportBlockJob : public Operation
{
public:
    explicit ImportBlockJob(std::function<void()> block) : m_block(std::move(block)) {}
    void addHold(std::shared_ptr<void> hold) { m_holds.push_back(std::move(hold)); }

protected:
    void main() override
    {
        if (m_block)
            m_block();
        m_holds.clear();
    }

private:
    std::function<void()> m_block;
    std::vector<std::shared_ptr<void>> m_holds;
};

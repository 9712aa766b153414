#pragma once

#include "foundation/Operation.h"

#include <functional>

// An operation whose work is a plain block.
class BlockOperation : public Operation
{
public:
    explicit BlockOperation(std::function<void()> block) : m_block(std::move(block)) {}

protected:
    void main() override
    {
        if (m_block)
            m_block();
    }

private:
    std::function<void()> m_block;
};

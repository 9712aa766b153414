#pragma once

#include "foundation/UndoManager.h"

#include <vector>

// A tiny document whose every change records its own inverse, as store attributes do.
class UndoDocument
{
public:
    UndoDocument(UndoManager& manager, int size) : m_manager(manager), m_values(size, 0) {}

    void set(int index, int value)
    {
        const int old = m_values[index];
        m_values[index] = value;
        m_manager.registerUndo([this, index, old] { set(index, old); });
    }
    const std::vector<int>& values() const { return m_values; }

private:
    UndoManager& m_manager;
    std::vector<int> m_values;
};

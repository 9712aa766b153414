#pragma once

#include "import/script/ScriptEngine.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

// The script engines of the process: at most `size` of them, made when first needed, one at a
// time (the engine does not promise that two machines can be made at once), and lent to one host
// at a time. A host that finds every engine lent waits for the next one given back.
//
// An engine whose task overran its limit is abandoned and replaced by a new one, as long as the
// engines in use and the abandoned ones still busy number fewer than twice `size`; beyond that the
// pool lends fewer engines until they end, so that hostile input cannot make threads without bound.
class ScriptEnginePool
{
public:
    // The process's pool: as many engines as the machine has processors. Never destroyed: its
    // threads are left to end with the process.
    static ScriptEnginePool& shared();

    explicit ScriptEnginePool(int size);
    ~ScriptEnginePool();
    ScriptEnginePool(const ScriptEnginePool&) = delete;
    ScriptEnginePool& operator=(const ScriptEnginePool&) = delete;

    // An engine lent to one host; given back when dropped.
    class Lease
    {
    public:
        Lease() = default;
        Lease(Lease&& other) noexcept;
        Lease& operator=(Lease&& other) noexcept;
        ~Lease();

        explicit operator bool() const { return m_engine != nullptr; }
        ScriptEngine* operator->() const { return m_engine.get(); }
        ScriptEngine& operator*() const { return *m_engine; }
        const std::shared_ptr<ScriptEngine>& engine() const { return m_engine; }
        // Gives the engine up instead of back (see ScriptEngine::abandon).
        void abandon();

    private:
        friend class ScriptEnginePool;
        Lease(ScriptEnginePool* pool, std::shared_ptr<ScriptEngine> engine);
        void giveBack();
        ScriptEnginePool* m_pool = nullptr;
        std::shared_ptr<ScriptEngine> m_engine;
    };

    // An idle engine, a new one, or the next given back; empty once the pool is closed, or when
    // every engine the pool may have is abandoned and still busy.
    Lease borrow();
    // Ends every wait for an engine and for a task on one, now and later: the program is ending
    // and waits for no script.
    void close();

    int size() const { return m_size; }
    // Engines made so far, and abandoned engines whose thread has not ended yet.
    int enginesMade() const;
    int abandonedBusy() const;

private:
    void giveBack(std::shared_ptr<ScriptEngine> engine);
    void forget(std::shared_ptr<ScriptEngine> engine);

    const int m_size;
    mutable std::mutex m_mutex;
    std::condition_variable m_returned;
    std::vector<std::shared_ptr<ScriptEngine>> m_idle;
    std::vector<std::shared_ptr<ScriptEngine>> m_all; // idle and lent
    int m_made = 0;
    bool m_closed = false;
    std::shared_ptr<std::atomic<int>> m_abandonedBusy = std::make_shared<std::atomic<int>>(0);
    std::mutex m_making; // one machine made at a time
};

#include "import/script/ScriptEnginePool.h"

#include "foundation/MuraLogger.h"

#include <QThread>

#include <algorithm>

ScriptEnginePool& ScriptEnginePool::shared()
{
    static ScriptEnginePool* const pool = new ScriptEnginePool(std::max(2, QThread::idealThreadCount()));
    return *pool;
}

ScriptEnginePool::ScriptEnginePool(int size) : m_size(std::max(1, size))
{
}

ScriptEnginePool::~ScriptEnginePool()
{
    close();
}

ScriptEnginePool::Lease::Lease(ScriptEnginePool* pool, std::shared_ptr<ScriptEngine> engine)
    : m_pool(pool), m_engine(std::move(engine))
{
}

ScriptEnginePool::Lease::Lease(Lease&& other) noexcept
    : m_pool(std::exchange(other.m_pool, nullptr)), m_engine(std::move(other.m_engine))
{
}

ScriptEnginePool::Lease& ScriptEnginePool::Lease::operator=(Lease&& other) noexcept
{
    if (this != &other) {
        giveBack();
        m_pool = std::exchange(other.m_pool, nullptr);
        m_engine = std::move(other.m_engine);
    }
    return *this;
}

ScriptEnginePool::Lease::~Lease()
{
    giveBack();
}

void ScriptEnginePool::Lease::giveBack()
{
    if (m_pool && m_engine)
        m_pool->giveBack(std::move(m_engine));
    m_engine.reset();
    m_pool = nullptr;
}

void ScriptEnginePool::Lease::abandon()
{
    if (!m_pool || !m_engine)
        return;
    m_pool->forget(std::move(m_engine));
    m_engine.reset();
    m_pool = nullptr;
}

ScriptEnginePool::Lease ScriptEnginePool::borrow()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_closed)
            return {};
        if (!m_idle.empty()) {
            std::shared_ptr<ScriptEngine> engine = std::move(m_idle.back());
            m_idle.pop_back();
            return Lease(this, std::move(engine));
        }
        // Engines in use plus abandoned ones still busy stay within twice the pool's size.
        const int live = static_cast<int>(m_all.size());
        if (live < m_size && live + m_abandonedBusy->load() < 2 * m_size) {
            // Reserved under the lock, made outside it (others may give engines back meanwhile).
            m_all.push_back(nullptr);
            lock.unlock();
            std::shared_ptr<ScriptEngine> engine;
            {
                std::lock_guard making(m_making);
                engine = std::make_shared<ScriptEngine>();
            }
            lock.lock();
            *std::find(m_all.begin(), m_all.end(), nullptr) = engine;
            ++m_made;
            if (m_closed)
                engine->thread().interrupt();
            return Lease(this, std::move(engine));
        }
        if (m_all.empty()) {
            MuraLogger::warning(QStringLiteral("#js No script engine: every one was given up and is still busy"));
            return {};
        }
        m_returned.wait(lock);
    }
}

void ScriptEnginePool::giveBack(std::shared_ptr<ScriptEngine> engine)
{
    {
        std::lock_guard lock(m_mutex);
        m_idle.push_back(std::move(engine));
    }
    m_returned.notify_one();
}

void ScriptEnginePool::forget(std::shared_ptr<ScriptEngine> engine)
{
    ++*m_abandonedBusy;
    engine->abandon([busy = m_abandonedBusy] { --*busy; });
    {
        std::lock_guard lock(m_mutex);
        m_all.erase(std::remove(m_all.begin(), m_all.end(), engine), m_all.end());
    }
    engine.reset(); // the thread ends by itself once its last task has run
    m_returned.notify_all();
}

void ScriptEnginePool::close()
{
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        for (const std::shared_ptr<ScriptEngine>& engine : m_all)
            if (engine)
                engine->thread().interrupt();
    }
    m_returned.notify_all();
}

int ScriptEnginePool::enginesMade() const
{
    std::lock_guard lock(m_mutex);
    return m_made;
}

int ScriptEnginePool::abandonedBusy() const
{
    return m_abandonedBusy->load();
}

/*
 * Keeps two flags under one mutex, and wait() sleeps until both are clear. A successful
 * beginWarmUp needs its endWarmUp, and expectStart its endStart, or waiters block for good.
 */
#include "engine/warmupgate.h"

WarmUpGate &WarmUpGate::instance()
{
    static WarmUpGate *gate = new WarmUpGate;
    return *gate;
}

bool WarmUpGate::beginWarmUp()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_running)
        return false;
    m_running = true;
    return true;
}

void WarmUpGate::endWarmUp()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_running = false;
    m_done.notify_all();
}

void WarmUpGate::expectStart()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_starting = true;
}

void WarmUpGate::endStart()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_starting = false;
    m_done.notify_all();
}

void WarmUpGate::wait()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Either end call wakes the waiters, so both flags are tested again.
    m_done.wait(lock, [this] { return !m_running && !m_starting; });
}

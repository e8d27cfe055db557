/*
 * Two flags under one mutex, running and stopped, with a condition variable on which a paused
 * worker sleeps until setTrue or stop wakes it.
 */
#include "workers/runstate.h"

QString RunState::get() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_running ? QStringLiteral("True") : QStringLiteral("False");
}

void RunState::setTrue()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = true;
    }
    m_resumed.notify_all();
}

void RunState::setFalse()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_running = false;
}

void RunState::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = true;
    }
    m_resumed.notify_all();
}

bool RunState::waitWhilePaused()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The condition is tested before sleeping and after each wake, so a resume that came earlier
    // is not missed.
    m_resumed.wait(lock, [this] { return m_running || m_stopped; });
    return !m_stopped;
}

bool RunState::stopped() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stopped;
}

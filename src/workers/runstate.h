#pragma once
#include <QString>
#include <condition_variable>
#include <mutex>

// The run state shared by the GUI thread (pause/resume, stop) and a download
// worker's progress callback (the pause gate).
class RunState {
public:
    QString get() const; // "True" or "False"
    void setTrue();
    void setFalse();
    // For good: the gate opens, and every later pass through it says stop.
    void stop();
    // Blocks the calling thread while the state is "False". Returns false
    // when the attempt is to stop instead of going on.
    bool waitWhilePaused();
    bool stopped() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_resumed;
    bool m_running = true;
    bool m_stopped = false;
};

#pragma once
#include <QString>
#include <condition_variable>
#include <mutex>

// The run state shared by the GUI thread (pause/resume) and a download
// worker's progress callback (the pause gate).
class RunState {
public:
    QString get() const; // "True" or "False"
    void setTrue();
    void setFalse();
    // Blocks the calling thread while the state is "False".
    void waitWhilePaused();

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_resumed;
    bool m_running = true;
};

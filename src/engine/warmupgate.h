#pragma once
#include <condition_variable>
#include <mutex>

// Engine work that arrives while the interpreter starts or the warm-up runs
// waits for them rather than doing the same imports at the same time: two
// threads loading the same extractor modules under one interpreter lock take
// far longer than one after the other.
class WarmUpGate {
public:
    // The one gate of the process. Never destroyed: a warm-up thread may
    // still run while the process exits.
    static WarmUpGate &instance();

    // False when a warm-up already runs; then the caller does nothing.
    bool beginWarmUp();
    void endWarmUp();
    // The interpreter is yet to start in the background.
    void expectStart();
    void endStart();
    // Blocks until neither runs.
    void wait();

private:
    WarmUpGate() = default;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_running = false;
    bool m_starting = false;
};

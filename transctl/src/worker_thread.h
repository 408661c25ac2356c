#pragma once
// A worker thread that is stopped by a signal and joined: Stop() raises the flag
// the body polls and waits until the thread has ended.
#include <atomic>
#include <functional>
#include <memory>

#include "win32/windows.h"

class TransWorkerThread {
public:
    using Body = std::function<void(const std::atomic<bool>& stop)>;

    TransWorkerThread() = default;
    ~TransWorkerThread() { Stop(); }
    TransWorkerThread(const TransWorkerThread&) = delete;
    TransWorkerThread& operator=(const TransWorkerThread&) = delete;

    // FALSE when one runs already or the thread cannot be made.
    BOOL Start(Body body);
    void Stop();
    // TRUE from Start until the body has returned.
    BOOL Running() const { return m_state && !m_state->finished.load(); }

private:
    struct State {
        Body body;
        std::atomic<bool> stop{false};
        std::atomic<bool> finished{false};
    };
    static DWORD WINAPI Entry(LPVOID param);

    HANDLE m_thread = nullptr;
    std::shared_ptr<State> m_state;
};

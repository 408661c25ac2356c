/*
 * Runs a body on its own Win32 thread: Start hands the thread a heap-held share of the state,
 * Entry takes that share over and raises the finished flag last, and Stop signals, waits and then
 * drops the owner's share.
 */
#include "worker_thread.h"

DWORD WINAPI TransWorkerThread::Entry(LPVOID param) {
    auto* held = static_cast<std::shared_ptr<State>*>(param);
    std::shared_ptr<State> state = *held;
    delete held;
    state->body(state->stop);
    state->finished.store(true);
    return 0;
}

BOOL TransWorkerThread::Start(Body body) {
    if (m_thread) Stop();
    m_state = std::make_shared<State>();
    m_state->body = std::move(body);
    auto* param = new std::shared_ptr<State>(m_state);
    m_thread = ::CreateThread(nullptr, 0, &TransWorkerThread::Entry, param, 0, nullptr);
    if (!m_thread) {
        // Without a thread no Entry runs to take the share over, so it is freed here.
        delete param;
        m_state.reset();
        return FALSE;
    }
    return TRUE;
}

void TransWorkerThread::Stop() {
    if (!m_thread) return;
    m_state->stop.store(true);
    ::WaitForSingleObject(m_thread, INFINITE);
    ::CloseHandle(m_thread);
    m_thread = nullptr;
    m_state.reset();
}

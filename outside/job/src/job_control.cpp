// The job latches: one job at a time, its stop and the end of its source.
#include "job/job_control.h"

#include <signal.h>

#include <chrono>

namespace outside_job {

// Leaves m_sourceEnded as it is: a source that finished before its job began still counts for that
// job.
bool JobControl::Begin() {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_running) return false;
    m_running = true;
    m_stopped = false;
    m_toolGroup = 0;
    return true;
}

void JobControl::End() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_running = false;
    m_stopped = false;
    m_sourceEnded = false;
    m_toolGroup = 0;
    m_changed.notify_all();
}

// Without a running job the stop is forgotten, so it cannot end the next one.
void JobControl::Stop() {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_running) {
        m_sourceEnded = false;
        return;
    }
    m_stopped = true;
    // A negative number addresses the whole process group, so the tool's own children die too.
    if (m_toolGroup > 0) kill(-m_toolGroup, SIGKILL);
    m_changed.notify_all();
}

void JobControl::EndSource() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_sourceEnded = true;
    m_changed.notify_all();
}

bool JobControl::Running() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_running;
}

bool JobControl::Stopped() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_stopped;
}

bool JobControl::SourceEnded() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_sourceEnded;
}

// A source end wakes the wait but returns false. Once the end is latched, later calls return at
// once and no longer pause the caller.
bool JobControl::WaitStop(int ms) {
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopped || m_sourceEnded; });
    return m_stopped;
}

// Shares the lock with Stop, so whichever of the two comes second sees the other's value and kills
// the group.
void JobControl::SetToolGroup(pid_t group) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_toolGroup = group;
    // A stop that came while the tool was being started still reaches it.
    if (m_stopped && group > 0) kill(-group, SIGKILL);
}

// Neither Begin nor End clears the text, so it can still be read after the job is over.
void JobControl::SetError(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_error = text;
}

std::string JobControl::LastError() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_error;
}

}  // namespace outside_job

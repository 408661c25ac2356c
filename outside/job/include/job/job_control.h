#pragma once
// The job rules shared by the wizard's outside libraries (multiplexer, authoring, disc
// image): one job at a time per library, blocking its caller; Stop ends the running job
// only and is never remembered for a later one; the end of the source is latched until
// the job that uses it ends; a tool the job runs is killed with it.
#include <sys/types.h>

#include <condition_variable>
#include <mutex>
#include <string>

namespace outside_job {

class JobControl {
public:
    // Starts a job: false while another runs.
    bool Begin();
    // Ends the job: the stop and end-of-source latches are cleared.
    void End();

    // Ends the running job (and kills its tool); nothing when no job runs, except that
    // an end-of-source latched for a job that never came is dropped.
    void Stop();
    // The source is complete; kept until the next job ends.
    void EndSource();

    bool Running() const;
    bool Stopped() const;
    bool SourceEnded() const;
    // Sleeps up to `ms` or until Stop or EndSource; true when stopped.
    bool WaitStop(int ms);

    // The process group of the tool the job runs (0: none); Stop kills it.
    void SetToolGroup(pid_t group);

    // The message of the last job that failed, for whoever asks after it.
    void SetError(const std::string& text);
    std::string LastError() const;

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_running = false;
    bool m_stopped = false;
    bool m_sourceEnded = false;
    pid_t m_toolGroup = 0;
    std::string m_error;
};

// Makes a job of a scope: Begin on entry, End on every way out.
class JobScope {
public:
    explicit JobScope(JobControl& job) : m_job(job), m_began(job.Begin()) {}
    ~JobScope() {
        if (m_began) m_job.End();
    }
    JobScope(const JobScope&) = delete;
    JobScope& operator=(const JobScope&) = delete;
    bool Began() const { return m_began; }

private:
    JobControl& m_job;
    bool m_began;
};

}  // namespace outside_job

// The writer list, the chosen writer and the job thread of a burning library.
#include "discwriter/writer_session.h"

#include <cstring>

namespace discwriter {

WriterSession::~WriterSession() {
    // The session may be destroyed from the callback, on the job's own thread, which cannot join
    // itself. It is detached instead, since destroying a joinable std::thread ends the program.
    if (m_job.joinable() && m_job.get_id() != std::this_thread::get_id()) m_job.join();
    if (m_job.joinable()) m_job.detach();
}

void WriterSession::SetKind(WriterKind kind) {
    if (kind == m_kind) return;
    m_kind = kind;
    m_listed = false;
    m_chosen = -1;
    m_drive.reset();
}

unsigned char WriterSession::Count() {
    if (!m_listed) {
        m_writers = ListWriters(m_kind);
        m_listed = true;
    }
    // Capped because the count is one byte: 256 writers would otherwise read as 0.
    return static_cast<unsigned char>(std::min<size_t>(m_writers.size(), 255));
}

// The text lives in a buffer of the session, so the pointer holds only until the next call.
char* WriterSession::Name(unsigned char index) {
    const std::string name = index < Count() ? m_writers[index].name : std::string();
    m_nameBuffer.assign(name.begin(), name.end());
    m_nameBuffer.push_back('\0');
    return m_nameBuffer.data();
}

BOOL WriterSession::Choose(unsigned char index) {
    if (index >= Count() || m_busy) return FALSE;
    // The new connection is opened before the old one is replaced, so a failure keeps the earlier
    // choice.
    auto drive = OpenWriter(m_writers[index]);
    if (!drive) return FALSE;
    m_drive = std::move(drive);
    m_chosen = index;
    return TRUE;
}

void WriterSession::JoinFinished() {
    if (m_busy || !m_job.joinable()) return;
    // A callback that starts the next job runs on the finished job's own thread.
    if (m_job.get_id() == std::this_thread::get_id()) {
        m_job.detach();
    } else {
        m_job.join();
    }
}

BOOL WriterSession::StartJob(Job job, BurnDoneCallback callback, void* user) {
    if (m_chosen < 0 || m_busy) return FALSE;
    JoinFinished();
    // Opened before anything is reset: on failure the counters and error of the last job stay.
    auto drive = OpenWriter(m_writers[m_chosen]);
    if (!drive) return FALSE;
    m_error = 0;
    blocksToWrite = 0;
    blocksWritten = 0;
    // Set before the thread starts, or a very short job could clear it first and leave the session
    // busy for good.
    m_busy = true;
    m_job = std::thread([this, job = std::move(job), callback, user, connection = std::move(drive)]() mutable {
        const DWORD error = job(*connection);
        // Stored before m_busy falls, so whoever sees the job finished finds its error in place.
        m_error = error;
        connection.reset();
        // Callers may start the next job from the callback.
        m_busy = false;
        if (callback) callback(error ? 1 : 0, user);
    });
    return TRUE;
}

BOOL WriterSession::StartErase(BurnDoneCallback callback, void* user) {
    return StartJob(
        [](MmcDrive& drive) -> DWORD {
            if (drive.BlankMinimal()) return 0;
            // A failure without sense would be 0 and pass for success, so it gets a code of its
            // own.
            return drive.LastSense() ? drive.LastSense() : PackSense(3, 0x51, 0x00);  // erase failure
        },
        callback, user);
}

}  // namespace discwriter

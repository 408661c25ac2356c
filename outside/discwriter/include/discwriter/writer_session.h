#pragma once
// What a burning library keeps between calls: the writers of one kind, the chosen one,
// and the one job (burn or erase) that runs on a thread of its own with a connection
// of its own, with its block counters and its error code.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "discwriter/writer_list.h"

namespace discwriter {

class WriterSession {
public:
    explicit WriterSession(WriterKind kind) : m_kind(kind) {}
    ~WriterSession();
    WriterSession(const WriterSession&) = delete;
    WriterSession& operator=(const WriterSession&) = delete;

    // Another kind of writer: the list is read again at the next count.
    void SetKind(WriterKind kind);
    unsigned char Count();
    // The display name of writer i; "" when there is none.
    char* Name(unsigned char index);
    BOOL Choose(unsigned char index);
    // The chosen writer's connection for queries; null before a writer is chosen.
    MmcDrive* Drive() { return m_drive.get(); }

    // The job's result: 0 success, else the error code GetErrorCode reports.
    using Job = std::function<DWORD(MmcDrive& drive)>;
    // Runs job on its own thread, then callback(1 on failure, 0 on success, user).
    // FALSE when no writer is chosen or a job still runs.
    BOOL StartJob(Job job, BurnDoneCallback callback, void* user);
    BOOL Busy() const { return m_busy.load(); }
    // A minimal blank of the chosen writer's rewritable medium.
    BOOL StartErase(BurnDoneCallback callback, void* user);

    std::atomic<DWORD> blocksToWrite{0};
    std::atomic<DWORD> blocksWritten{0};
    // Returns and clears the last job's error code.
    DWORD TakeError() { return m_error.exchange(0); }

private:
    void JoinFinished();

    WriterKind m_kind;
    bool m_listed = false;
    std::vector<WriterInfo> m_writers;
    std::vector<char> m_nameBuffer;
    int m_chosen = -1;
    std::unique_ptr<MmcDrive> m_drive;
    std::thread m_job;
    std::atomic<bool> m_busy{false};
    std::atomic<DWORD> m_error{0};
};

}  // namespace discwriter

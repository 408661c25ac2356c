#pragma once
// A stream that another process is still writing: the base file, then base.0 ... base.99,
// each complete once the next one exists. Reads block until data comes, the job's source
// is complete and every byte has been read (the end), or the job is stopped.
#include <cstdint>
#include <cstdio>
#include <string>

#include "job/job_control.h"

namespace mux {

class GrowingSource {
public:
    static constexpr int kLastPiece = 99;
    static constexpr int kReadEnd = 0;
    static constexpr int kReadStopped = -1;

    GrowingSource(std::string base, outside_job::JobControl& job) : m_base(std::move(base)), m_job(job) {}
    ~GrowingSource() { Close(); }
    GrowingSource(const GrowingSource&) = delete;
    GrowingSource& operator=(const GrowingSource&) = delete;

    // Bytes read (> 0), kReadEnd, or kReadStopped.
    int Read(uint8_t* buffer, int size);
    int64_t BytesRead() const { return m_bytes; }

private:
    std::string PieceName(int piece) const;
    bool NextPieceExists() const;
    int ReadOpen(uint8_t* buffer, int size);
    void Close();

    std::string m_base;
    outside_job::JobControl& m_job;
    FILE* m_file = nullptr;
    int m_piece = -1;  // -1: the base file
    int64_t m_bytes = 0;
};

}  // namespace mux

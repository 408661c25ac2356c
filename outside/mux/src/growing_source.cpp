// Reading a stream that is still being written, piece after piece.
#include "growing_source.h"

#include <sys/stat.h>

namespace mux {

namespace {
// How long a reader waits before it looks at the files again.
constexpr int kPollMs = 40;
}  // namespace

std::string GrowingSource::PieceName(int piece) const {
    return piece < 0 ? m_base : m_base + "." + std::to_string(piece);
}

bool GrowingSource::NextPieceExists() const {
    struct stat st;
    return m_piece < kLastPiece && stat(PieceName(m_piece + 1).c_str(), &st) == 0;
}

void GrowingSource::Close() {
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
}

int GrowingSource::ReadOpen(uint8_t* buffer, int size) {
    size_t n = std::fread(buffer, 1, static_cast<size_t>(size), m_file);
    if (n == 0) std::clearerr(m_file);  // the writer may add more
    m_bytes += static_cast<int64_t>(n);
    return static_cast<int>(n);
}

int GrowingSource::Read(uint8_t* buffer, int size) {
    if (size <= 0) return kReadEnd;
    for (;;) {
        if (m_job.Stopped()) return kReadStopped;
        // Taken before looking at the files: once it is set, what they hold is all.
        const bool complete = m_job.SourceEnded();
        if (!m_file) {
            m_file = std::fopen(PieceName(m_piece).c_str(), "rb");
            if (!m_file) {
                if (complete) return kReadEnd;
                m_job.WaitStop(kPollMs);
                continue;
            }
        }
        if (int n = ReadOpen(buffer, size)) return n;
        if (NextPieceExists()) {
            // The next piece exists, so this one is complete: take what came meanwhile.
            if (int n = ReadOpen(buffer, size)) return n;
            Close();
            ++m_piece;
            continue;
        }
        if (complete) return kReadEnd;
        m_job.WaitStop(kPollMs);
    }
}

}  // namespace mux

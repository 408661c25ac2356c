// Writing a byte stream as the numbered pieces of a chunked image.
#include "piece_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace udf {

// Piece 0 has the bare path, piece 1 the path with "1" added. The caller must have closed the
// previous piece.
bool PieceWriter::OpenPiece() {
    const std::string name = m_piece == 0 ? m_path : m_path + std::to_string(m_piece);
    m_fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    m_inPiece = 0;
    return m_fd >= 0;
}

bool PieceWriter::Open() { return m_fd >= 0 || OpenPiece(); }

bool PieceWriter::Write(const char* data, size_t size) {
    while (size > 0) {
        if (m_fd < 0) return false;
        // The change waits for more data, so a stream that ends exactly on a boundary leaves no
        // empty piece behind.
        if (m_pieceBytes > 0 && m_inPiece == m_pieceBytes) {
            if (!Close()) return false;
            ++m_piece;
            if (!OpenPiece()) return false;
        }
        size_t chunk = size;
        // With 1048000 bytes in a piece of 1048576, at most 576 more go in.
        if (m_pieceBytes > 0) chunk = static_cast<size_t>(std::min<int64_t>(chunk, m_pieceBytes - m_inPiece));
        ssize_t n = ::write(m_fd, data, chunk);
        // An interrupted write is tried again; a short one just moves the position on.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
        m_inPiece += n;
        m_total += n;
    }
    return true;
}

bool PieceWriter::Close() {
    if (m_fd < 0) return true;
    int rc = ::close(m_fd);
    // Forgotten even when closing fails, so the destructor does not close the same number twice.
    m_fd = -1;
    return rc == 0;
}

}  // namespace udf

// Output file names and the writer of elementary streams in continuation pieces.
#include "output_names.h"
#include <algorithm>

namespace mpegenc {

namespace {
// The highest suffix. With the base file and .0 to .99, a stream spreads over at most 101 files.
const int kLastPiece = 99;
}

// The path without its final extension: dots in folder names or earlier in the
// file name stay, so the parts land beside the recording.
std::string SplitFileName(const std::string& path, int n) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: "/a.b/rec" has no extension, so part 1
    // becomes "/a.b/rec_1.mpg".
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    std::string stem = hasExtension ? path.substr(0, dot) : path;
    return stem + "_" + std::to_string(n) + ".mpg";
}

std::string ElementaryFileName(const std::string& path, const char* extension) {
    size_t slash = path.rfind('/');
    size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // Searching from the file name on leaves folders alone: "/v.mpg/a.mpg" with ".m2v" gives
    // "/v.mpg/a.m2v".
    size_t dot = path.find(".mpg", nameStart);
    std::string stem = dot == std::string::npos ? path : path.substr(0, dot);
    return stem + extension;
}

bool PieceWriter::OpenNext() {
    const bool continuation = m_file != nullptr;
    if (continuation) {
        std::fclose(m_file);
        ++m_piece;
    }
    std::string name = continuation ? m_base + "." + std::to_string(m_piece) : m_base;
    m_file = std::fopen(name.c_str(), "wb");
    if (m_file) ++m_files;
    m_inPiece = 0;
    // The failure sticks. Otherwise the next Write would find no open file, take the base name
    // again and truncate what the first piece holds.
    if (!m_file) m_failed = true;
    return m_file != nullptr;
}

bool PieceWriter::Write(const uint8_t* data, size_t size) {
    if (m_failed) return false;
    if (!m_file && !OpenNext()) return false;
    while (size > 0) {
        size_t chunk = size;
        if (m_pieceBytes > 0 && m_piece < kLastPiece) {
            // Checked only while bytes remain, so a stream that ends exactly on a boundary leaves
            // no empty piece behind.
            if (m_inPiece >= m_pieceBytes) {
                if (!OpenNext()) return false;
            }
            // With pieces of 100 bytes and 60 already written, a write of 250 is split into 40,
            // 100, 100 and 10.
            chunk = std::min<size_t>(size, static_cast<size_t>(m_pieceBytes - m_inPiece));
        }
        if (std::fwrite(data, 1, chunk, m_file) != chunk) {
            m_failed = true;
            return false;
        }
        m_inPiece += static_cast<int64_t>(chunk);
        data += chunk;
        size -= chunk;
    }
    return true;
}

void PieceWriter::Flush() {
    if (m_file) std::fflush(m_file);
}

void PieceWriter::Close() {
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
}

}  // namespace mpegenc

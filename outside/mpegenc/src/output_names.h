#pragma once
// Output file names and the writer of elementary streams in continuation pieces.
#include <cstdint>
#include <cstdio>
#include <string>

namespace mpegenc {

// "<path without its final extension>_<n>.mpg".
std::string SplitFileName(const std::string& path, int n);
// "<folder><name>" + extension, name being the path's file name without ".mpg".
std::string ElementaryFileName(const std::string& path, const char* extension);

// Writes one stream into base, then base.0, base.1 ... base.99, moving on whenever a
// piece holds pieceBytes (0: never). The last piece takes whatever is left.
class PieceWriter {
public:
    PieceWriter(std::string base, int64_t pieceBytes) : m_base(std::move(base)), m_pieceBytes(pieceBytes) {}
    ~PieceWriter() { Close(); }
    PieceWriter(const PieceWriter&) = delete;
    PieceWriter& operator=(const PieceWriter&) = delete;

    // Creates the first file (empty) so that a bad path shows at once.
    bool Open() { return m_file || OpenNext(); }
    bool Write(const uint8_t* data, size_t size);
    void Flush();
    void Close();
    int Pieces() const { return m_files; }  // files opened so far, the first included

private:
    bool OpenNext();
    std::string m_base;
    int64_t m_pieceBytes;
    FILE* m_file = nullptr;
    int m_piece = -1;  // -1: the base file
    int m_files = 0;
    int64_t m_inPiece = 0;
    bool m_failed = false;
};

}  // namespace mpegenc

#pragma once
// Writes a byte stream as the pieces of a chunked image: the path itself, then the path
// followed by 1, 2, ...; a piece is closed full before the next one is created.
#include <cstdint>
#include <string>

namespace udf {

class PieceWriter {
public:
    // pieceBytes <= 0: one piece.
    PieceWriter(std::string path, int64_t pieceBytes) : m_path(std::move(path)), m_pieceBytes(pieceBytes) {}
    ~PieceWriter() { Close(); }
    PieceWriter(const PieceWriter&) = delete;
    PieceWriter& operator=(const PieceWriter&) = delete;

    // Creates piece 0 (empty), so that a reader may open it at once.
    bool Open();
    bool Write(const char* data, size_t size);
    bool Close();
    int64_t Total() const { return m_total; }

private:
    bool OpenPiece();
    std::string m_path;
    int64_t m_pieceBytes;
    int m_fd = -1;
    int m_piece = 0;
    int64_t m_inPiece = 0;
    int64_t m_total = 0;
};

}  // namespace udf

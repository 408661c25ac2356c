#pragma once
// The byte layout of a RIFF AVI 1.0 file: header lists, the 'movi' list of chunks and
// the 'idx1' index. Knows nothing of filters; the mux feeds it and writes its bytes.
#include <cstdint>
#include <functional>
#include <vector>
#include "win32/error.h"
#include "dshow/formats.h"

namespace dshow::filters {

struct AviStreamFormat {
    bool video = false;
    std::vector<BYTE> format;      // BITMAPINFOHEADER (+ colours) or WAVEFORMATEX (+ extra)
    REFERENCE_TIME frameTime = 0;  // video: 100 ns units per frame
};

class AviLayout {
public:
    // Writes bytes at a file position.
    typedef std::function<HRESULT(ULONGLONG offset, const BYTE* data, ULONG size)> WriteFn;

    // riffLimit: the size at which a RIFF is closed and the file continues in an 'AVIX'
    // RIFF (OpenDML), each indexed by 'ix##' chunks under the streams' 'indx'.
    explicit AviLayout(WriteFn write, ULONGLONG riffLimit = kRiffLimit)
        : m_write(std::move(write)), m_riffLimit(riffLimit) {}
    void AddStream(const AviStreamFormat& format);
    size_t StreamCount() const { return m_streams.size(); }
    void SetMasterStream(LONG stream) { m_master = stream; }
    // With the compatibility index, the first RIFF also carries an 'idx1' for old readers.
    void SetCompatibilityIndex(bool on) { m_oldIndex = on; }

    // Writes the provisional header; chunks follow it.
    HRESULT Begin();
    // Appends one chunk of a stream. Fails, writing nothing, when the streams' indexes
    // are full (some hundreds of GiB).
    HRESULT AddChunk(size_t stream, const BYTE* data, ULONG size, bool keyFrame);
    // Writes the index and the final header; the file is complete afterwards.
    HRESULT Finish();

    ULONG Frames(size_t stream) const { return m_streams[stream].chunks; }
    static const ULONGLONG kRiffLimit = 1ull << 30;
    static const size_t kSuperEntries = 256;

private:
    struct StdEntry {
        ULONGLONG offset;  // of the chunk's data
        DWORD size;
        bool key;
    };
    struct SuperEntry {
        ULONGLONG offset;
        DWORD size, duration;
    };
    struct Stream {
        AviStreamFormat format;
        std::vector<StdEntry> riffEntries;  // in the current RIFF
        std::vector<SuperEntry> super;
        ULONG riff0Chunks = 0;
        DWORD chunkId = 0;
        ULONG chunks = 0;
        ULONGLONG bytes = 0;
        DWORD largest = 0;
    };
    struct IndexEntry {
        DWORD id, flags, offset, size;
    };
    std::vector<BYTE> Header() const;
    HRESULT CloseRiff();
    HRESULT OpenRiff();
    HRESULT Put(ULONGLONG at, const std::vector<BYTE>& bytes) {
        return m_write(at, bytes.data(), static_cast<ULONG>(bytes.size()));
    }

    WriteFn m_write;
    std::vector<Stream> m_streams;
    std::vector<IndexEntry> m_index;
    LONG m_master = -1;
    bool m_oldIndex = true;
    ULONGLONG m_riffLimit;
    size_t m_headerSize = 0;
    int m_riffs = 0;            // RIFFs begun
    ULONGLONG m_riffStart = 0;  // position of the current 'RIFF'
    ULONGLONG m_moviList = 0;   // position of the current 'movi' LIST
    ULONGLONG m_riff0Size = 0;
    ULONGLONG m_end = 0;
};

}  // namespace dshow::filters

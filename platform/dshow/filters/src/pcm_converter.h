#pragma once
// PCM to PCM conversion (rate, channels, bits) over libswresample.
#include <vector>
#include "dshow/formats.h"

struct SwrContext;

namespace dshow::filters {

// The PCM layouts the converter handles: integer 8/16/32 bits, 1 to 8 channels.
bool IsConvertiblePcm(const WAVEFORMATEX& wfx);

class PcmConverter {
public:
    PcmConverter() = default;
    ~PcmConverter();
    PcmConverter(const PcmConverter&) = delete;
    PcmConverter& operator=(const PcmConverter&) = delete;

    bool Open(const WAVEFORMATEX& in, const WAVEFORMATEX& out);
    void Close();
    // Converts whole input frames; writes at most `capacity` bytes and keeps the rest
    // for the next call. Returns the bytes written, or -1 on failure.
    long Convert(const BYTE* in, long inBytes, BYTE* out, long capacity);
    // What is still held inside (resampler delay), written out at the end of a stream.
    long Drain(BYTE* out, long capacity);
    // Bytes of output the given input may produce at most.
    long OutputBound(long inBytes) const;

private:
    SwrContext* m_swr = nullptr;
    WAVEFORMATEX m_in{}, m_out{};
};

}  // namespace dshow::filters

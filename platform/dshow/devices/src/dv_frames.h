#pragma once
// The DV camcorder's frames: the moving test pattern encoded as DV25 (NTSC
// 720x480 at 29.97 or PAL 720x576 at 25), video only or with the test tone as the
// frame's 48 kHz 16-bit stereo audio.
#include <memory>
#include "dshow/dshow.h"

namespace dshow::devices {

constexpr LONG kDvFrameBytesNtsc = 120000;
constexpr LONG kDvFrameBytesPal = 144000;

class DvFrameEncoder {
public:
    DvFrameEncoder(bool pal, bool withAudio);
    ~DvFrameEncoder();
    DvFrameEncoder(const DvFrameEncoder&) = delete;
    DvFrameEncoder& operator=(const DvFrameEncoder&) = delete;

    // False when the encoder (or the muxer) could not be set up.
    bool Ok() const;
    LONG FrameBytes() const;
    // Encodes pattern frame `frame` into `out` (FrameBytes() long). The audio of
    // consecutive calls is one continuous tone.
    HRESULT Encode(LONGLONG frame, BYTE* out, LONG size);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace dshow::devices

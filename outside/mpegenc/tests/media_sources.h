#pragma once
// Sources for recording tests: a video source of any size (a moving picture with some
// grain, so that the encoder has real work) and a PCM source of 48 kHz stereo tone.
// Both time-stamp their samples from zero and end after a set duration.
#include <atomic>
#include "dshow/streams.h"

namespace mpegenc_test {

struct VideoSourceSetup {
    const GUID* subtype;
    LONG width, height;
    REFERENCE_TIME frameTime;
    LONG frames;
    int grain;  // 0 to 255: how much noise each frame carries
};

class VideoSource : public CSource {
public:
    VideoSource(const VideoSourceSetup& setup, HRESULT* phr);
};

class AudioSource : public CSource {
public:
    // blocks of 40 ms each
    AudioSource(LONG blocks, HRESULT* phr);
};

CMediaType MakeVideoType(const GUID& subtype, LONG width, LONG height, REFERENCE_TIME frameTime);
CMediaType MakePcmType(WORD channels, DWORD rate, WORD bits);

}  // namespace mpegenc_test

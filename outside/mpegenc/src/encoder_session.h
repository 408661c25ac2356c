#pragma once
// One recording: the video and audio encoders, each on its own worker thread, and a
// writer thread that interleaves their packets into program-stream files (split at
// the maximum size) or into the two elementary streams.
#include <cstdint>
#include <memory>
#include <string>
#include "settings.h"

namespace mpegenc {

enum class PixelLayout { Yuy2, Uyvy, Rgb24, Rgb32, I420, Yv12 };

struct VideoInput {
    PixelLayout layout;
    int width, height;
    bool bottomUp;  // RGB DIBs with a positive height
};

class EncoderSession {
public:
    // Opens the encoders and the first output file; null (with a reason) when it cannot.
    static std::unique_ptr<EncoderSession> Create(const EncoderSettings& settings, const VideoInput& video,
                                                  bool withAudio, std::string* error);
    ~EncoderSession();

    // One captured picture, timed in 100 ns units from the stream start when hasTime.
    // Blocks while the encoder is a few frames behind, so that nothing is dropped.
    void PushVideo(const uint8_t* data, size_t size, bool hasTime, int64_t start);
    // PCM, 48 kHz stereo 16-bit. Never blocks and never drops.
    void PushAudio(const uint8_t* data, size_t size);
    void EndVideo();
    void EndAudio();
    // Ends both inputs, drains the encoders and closes the files. Idempotent.
    void Finish();
    // Program-stream files opened so far.
    int FilesWritten() const;
    bool Failed() const;

    struct Impl;

private:
    explicit EncoderSession(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

}  // namespace mpegenc

#pragma once
// A media file's first audio stream decoded to what a CD holds: 44100 Hz, two
// channels, 16-bit samples, converted by libswresample with its default options.
#include <cstdint>
#include <functional>
#include <string>

namespace audiocd {

constexpr int kCdRate = 44100;
constexpr int kFramesPerSector = 588;  // 2352 bytes of 16-bit stereo

// Receives interleaved stereo frames; FALSE stops the decoding.
using FrameSink = std::function<bool(const int16_t* frames, int count)>;

// Decodes the whole file into sink; false when the file cannot be opened or decoded,
// or the sink stopped it.
bool DecodeToCdAudio(const std::string& path, const FrameSink& sink);

// A regular file whose first audio frame decodes.
bool IsDecodableAudio(const std::string& path);

}  // namespace audiocd

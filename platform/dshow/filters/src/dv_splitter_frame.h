#pragma once
// What the DV Splitter reads of a DV25 frame: its system (525/60 or 625/50), whether
// its DIF blocks stand where they belong, the audio format of its AAUX source pack and
// the 16-bit samples of its first stereo pair, de-shuffled from the audio DIF blocks.
#include <cstddef>
#include <cstdint>
#include "dshow/formats.h"

namespace dshow::filters {

enum class DvSystem { Invalid, Ntsc, Pal };  // 10 or 12 DIF sequences a frame

constexpr LONG kDvNtscFrameBytes = 120000;
constexpr LONG kDvPalFrameBytes = 144000;

struct DvAudioFormat {
    DWORD rate = 0;        // 48000, 44100 or 32000
    bool linear16 = true;  // 16-bit linear; false: 12-bit nonlinear
    LONG samples = 0;      // stereo sample frames the frame carries
};

// The frame's system when it is large enough for it and its header and audio DIF
// blocks carry their section types; Invalid for anything else.
DvSystem CheckDvFrame(const BYTE* frame, size_t size);

// The format that the four bytes of an AAUX source pack give (as a DVINFO's
// dwDVAAuxSrc holds them, first byte lowest); false for a rate DV does not have.
bool DvAudioFormatFromPack(DWORD pack, DvSystem system, DvAudioFormat* out);

// Finds the AAUX source pack among the first DIF sequence's audio blocks; false when
// the frame has none or it names no usable format.
bool ReadDvAudioFormat(const BYTE* frame, DvSystem system, DvAudioFormat* out);

// Writes format.samples interleaved stereo 16-bit samples of a 16-bit linear frame
// into out; returns how many sample frames were written (0 for a 12-bit frame).
LONG ExtractDvAudio(const BYTE* frame, DvSystem system, const DvAudioFormat& format, int16_t* out);

// The most sample frames one DV frame can hold.
constexpr LONG kDvMaxAudioSamples = 36 * 54;

}  // namespace dshow::filters

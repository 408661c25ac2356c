// What the DV Splitter reads of a DV25 frame.
#include "dv_splitter_frame.h"
#include <algorithm>

namespace dshow::filters {

namespace {

constexpr size_t kBlock = 80;               // one DIF block
constexpr size_t kSequence = 150 * kBlock;  // header, 2 subcode, 3 VAUX, 9 x (audio + 15 video)
constexpr int kSectionHeader = 0;
constexpr int kSectionAudio = 3;
constexpr BYTE kAauxSourcePack = 0x50;

int Sequences(DvSystem system) { return system == DvSystem::Pal ? 12 : 10; }

// Offset of audio block `block` (0..8) of DIF sequence `sequence`.
size_t AudioBlock(int sequence, int block) {
    return static_cast<size_t>(sequence) * kSequence + (6 + static_cast<size_t>(block) * 16) * kBlock;
}

int Section(const BYTE* block) { return block[0] >> 5; }

}  // namespace

DvSystem CheckDvFrame(const BYTE* frame, size_t size) {
    if (!frame || size < static_cast<size_t>(kDvNtscFrameBytes)) return DvSystem::Invalid;
    if (Section(frame) != kSectionHeader) return DvSystem::Invalid;
    // The header's DSF bit tells 625/50 from 525/60.
    const DvSystem system = (frame[3] & 0x80) ? DvSystem::Pal : DvSystem::Ntsc;
    if (system == DvSystem::Pal && size < static_cast<size_t>(kDvPalFrameBytes)) return DvSystem::Invalid;
    for (int s = 0; s < Sequences(system); ++s) {
        const BYTE* header = frame + static_cast<size_t>(s) * kSequence;
        if (Section(header) != kSectionHeader || (header[1] >> 4) != s) return DvSystem::Invalid;
        for (int b = 0; b < 9; ++b)
            if (Section(frame + AudioBlock(s, b)) != kSectionAudio) return DvSystem::Invalid;
    }
    return system;
}

bool DvAudioFormatFromPack(DWORD pack, DvSystem system, DvAudioFormat* out) {
    if (system == DvSystem::Invalid) return false;
    const BYTE pc1 = static_cast<BYTE>(pack), pc4 = static_cast<BYTE>(pack >> 24);
    const int frequency = (pc4 >> 3) & 7;  // 0: 48 kHz, 1: 44.1 kHz, 2: 32 kHz
    const int quantization = pc4 & 7;      // 0: 16-bit linear, 1: 12-bit nonlinear
    static const DWORD kRates[] = {48000, 44100, 32000};
    // The fewest samples a frame holds at each rate; the pack adds to it.
    static const LONG kMinNtsc[] = {1580, 1452, 1053};
    static const LONG kMinPal[] = {1896, 1742, 1264};
    if (frequency > 2 || quantization > 1) return false;
    out->rate = kRates[frequency];
    out->linear16 = quantization == 0;
    const LONG least = system == DvSystem::Pal ? kMinPal[frequency] : kMinNtsc[frequency];
    out->samples = std::min(least + (pc1 & 0x3f), kDvMaxAudioSamples);
    return true;
}

bool ReadDvAudioFormat(const BYTE* frame, DvSystem system, DvAudioFormat* out) {
    if (system == DvSystem::Invalid) return false;
    for (int b = 0; b < 9; ++b) {
        const BYTE* pack = frame + AudioBlock(0, b) + 3;
        if (pack[0] != kAauxSourcePack) continue;
        const DWORD value = pack[1] | (pack[2] << 8) | (pack[3] << 16) | (static_cast<DWORD>(pack[4]) << 24);
        return DvAudioFormatFromPack(value, system, out);
    }
    return false;
}

LONG ExtractDvAudio(const BYTE* frame, DvSystem system, const DvAudioFormat& format, int16_t* out) {
    if (system == DvSystem::Invalid || !format.linear16) return 0;
    // Each channel's samples are spread over half the sequences (left in the first
    // half, right in the second), three blocks apart, two bytes a sample, big-endian.
    const int half = Sequences(system) / 2;
    const LONG perRow = half * 9;  // samples at one byte position across the blocks
    const LONG count = std::min(format.samples, 36 * perRow);
    for (LONG n = 0; n < count; ++n) {
        const int sequence = static_cast<int>((n / 3 + 2 * (n % 3)) % half);
        const int block = static_cast<int>(3 * (n % 3) + (n % perRow) / (perRow / 3));
        const size_t at = 8 + 2 * static_cast<size_t>(n / perRow);
        for (int c = 0; c < 2; ++c) {
            const BYTE* p = frame + AudioBlock(sequence + c * half, block) + at;
            const uint16_t raw = static_cast<uint16_t>((p[0] << 8) | p[1]);
            // 0x8000 marks a sample the recorder could not write.
            out[2 * n + c] = raw == 0x8000 ? 0 : static_cast<int16_t>(raw);
        }
    }
    return count;
}

}  // namespace dshow::filters

#pragma once
// The audio picker filter (module KVAudioPicker): PCM passes through unchanged while
// the filter measures 20 frequency bands of every buffer; clients read the levels
// through IAudioPickerBands.
#include <cstdint>

#include "com/com.h"

// {0E558930-6D30-4530-30EC-3F15777FBBE1}
DEFINE_GUID(CLSID_AudioPicker, 0x0e558930, 0x6d30, 0x4530, 0x30, 0xec, 0x3f, 0x15, 0x77, 0x7f, 0xbb, 0xe1);
// {0E558930-6D30-4530-3041-BB2F2D64D2A1}: the "Setting" property page
DEFINE_GUID(CLSID_AudioPickerPage, 0x0e558930, 0x6d30, 0x4530, 0x30, 0x41, 0xbb, 0x2f, 0x2d, 0x64, 0xd2, 0xa1);
// {B81EF030-0830-4930-306C-6A79215D7381}
DEFINE_GUID(IID_IAudioPickerBands, 0xb81ef030, 0x0830, 0x4930, 0x30, 0x6c, 0x6a, 0x79, 0x21, 0x5d, 0x73, 0x81);

// The levels of the last analysed buffer, handed whole across the interface:
// 23 little-endian 32-bit integers.
struct AudioBandBlock {
    int32_t Channels;       // 1 or 2
    int32_t BitsPerSample;  // 16 once a buffer has been analysed
    int32_t SamplesPerSec;
    int32_t Bands[20];  // 0 to 99, lowest frequencies first
};
static_assert(sizeof(AudioBandBlock) == 92, "the band block is shared as 92 bytes");

interface IAudioPickerBands : public IUnknown {
    // Copies the filter's block; E_POINTER for a null block.
    STDMETHOD(GetBands)(AudioBandBlock* block) = 0;
};

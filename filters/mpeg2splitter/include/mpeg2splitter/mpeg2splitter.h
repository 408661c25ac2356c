#pragma once
// The MPEG-2 program stream splitter (module kvmpeg2splitter): its filter and page
// classes, the DVD stream-information interface and the block it hands out.
#include <cstddef>

#include "com/com.h"

// {0B650C65-8D69-4FD8-9E6E-F0D6AF3D8F02}
DEFINE_GUID(CLSID_Mpeg2Splitter, 0x0b650c65, 0x8d69, 0x4fd8, 0x9e, 0x6e, 0xf0, 0xd6, 0xaf, 0x3d, 0x8f, 0x02);
// {2DCAF98F-7D17-40E9-920C-9499395AA570}: the "Splitter Property" page
DEFINE_GUID(CLSID_SplitterPage, 0x2dcaf98f, 0x7d17, 0x40e9, 0x92, 0x0c, 0x94, 0x99, 0x39, 0x5a, 0xa5, 0x70);
// {64A6ACD0-68ED-4683-A97A-A6A92869F808}
DEFINE_GUID(IID_ISplitterStreamInfo, 0x64a6acd0, 0x68ed, 0x4683, 0xa9, 0x7a, 0xa6, 0xa9, 0x28, 0x69, 0xf8, 0x08);

// Stream kinds, as the parser, the interface and the block name them.
enum SplitterStreamKind : int {
    kStreamMpeg2Video = 16,
    kStreamAc3 = 33,
    kStreamLpcm = 34,
    kStreamMpegAudio = 35,
    kStreamSubpicture = 48,
};

// The sub-stream id that matches no packet: choosing it stops subpicture delivery.
constexpr int kNoSubpicture = 0xFF;

#pragma pack(push, 1)
struct SubpictureStreamEntry {
    BYTE streamId;  // 0xBD
    BYTE subId;     // 0x20 + stream number
    char text[322];
};

struct AudioStreamEntry {
    BYTE firstId;   // 0xBD for private stream 1 codings, else 0
    BYTE secondId;  // the sub-stream id, or the MPEG stream id
    WORD zero;
    INT32 kind;  // kStreamAc3, kStreamLpcm or 0
    char text[256];
    BYTE channels;
    BYTE reserved[63];
};

// What an IFO file says of one title's audio and subpicture streams.
struct StreamInfoBlock {
    INT32 audioCount;
    INT32 subpictureCount;
    SubpictureStreamEntry subpictures[64];
    AudioStreamEntry audio[64];
    BYTE palette[16][3];  // Y, Cr, Cb
    BYTE hasAc3;
    BYTE hasLpcm;
    BYTE reserved[62];
};
#pragma pack(pop)
static_assert(sizeof(SubpictureStreamEntry) == 324);
static_assert(sizeof(AudioStreamEntry) == 328);
static_assert(offsetof(AudioStreamEntry, kind) == 4 && offsetof(AudioStreamEntry, channels) == 264);
static_assert(sizeof(StreamInfoBlock) == 41848);
static_assert(offsetof(StreamInfoBlock, subpictures) == 8);
static_assert(offsetof(StreamInfoBlock, audio) == 20744);
static_assert(offsetof(StreamInfoBlock, palette) == 41736);
static_assert(offsetof(StreamInfoBlock, hasAc3) == 41784 && offsetof(StreamInfoBlock, hasLpcm) == 41785);

// Told which DVD audio and subpicture sub-streams a VOB file carries, from the
// title set's IFO file, and which of them each private-stream-1 pin delivers.
interface ISplitterStreamInfo : public IUnknown {
    // Reads the IFO file for the current title into the block; E_FAIL (block
    // unchanged) when it cannot be read as one. Before the input connects.
    STDMETHOD(LoadIfo)(const char* path) = 0;
    // The private-stream-1 pin of `kind` delivers sub-stream `subId` from the next packet.
    STDMETHOD(SelectStream)(int kind, int subId) = 0;
    STDMETHOD(GetStreamInfo)(StreamInfoBlock* out) = 0;
    // Adds the pin of `kind` when there is none (the page asks for the Subpicture pin).
    STDMETHOD(CreateStream)(int kind) = 0;
    STDMETHOD(GetSelectedIds)(BYTE* ac3, BYTE* lpcm, BYTE* subpicture) = 0;
    // The 0-based program chain the next LoadIfo reads.
    STDMETHOD(SetTitle)(int index) = 0;
    STDMETHOD(SetOption)(int flag) = 0;
};

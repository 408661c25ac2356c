#pragma once
// What a Windows Media profile says, read from its ".prx" XML text: the streams with
// their codec, bit rate and format. The profile objects and the ASF writer share it.
#include <string>
#include <string_view>
#include <vector>
#include "dshow/streams.h"
#include "dshow/wmsdk.h"

namespace dshow::filters {

struct WmStreamInfo {
    bool video = false;
    WORD number = 0;            // 1..63, unique in the profile
    std::u16string name;        // streamname
    std::u16string connection;  // inputname
    DWORD bitrate = 0;          // bits per second
    DWORD bufferWindow = 0;     // milliseconds
    GUID subtype{};
    // Video
    LONG width = 0;
    LONG height = 0;
    REFERENCE_TIME frameTime = 0;        // 100 ns units
    REFERENCE_TIME keyFrameSpacing = 0;  // 100 ns units; 0: the writer's choice
    DWORD quality = 0;
    DWORD compression = 0;  // biCompression
    // Audio
    WAVEFORMATEX wave{};
    std::vector<BYTE> codecData;
};

struct WmProfileData {
    DWORD version = WMT_VER_8_0;
    std::u16string name;
    std::u16string description;
    std::vector<WmStreamInfo> streams;

    const WmStreamInfo* StreamByNumber(WORD number) const;
};

// Reads profile text. text ends at its first NUL or at its size, whichever is first.
// NS_E_INVALID_PROFILE for malformed text or values out of range.
HRESULT ParseProfile(std::u16string_view text, WmProfileData* out);

// The profile the writer starts with: one WMA 2 and one WMV 8 stream at 320 x 240.
const WmProfileData& DefaultProfile();

// True when the writer can encode the stream (WMV 8 video, WMA 2 audio within the
// encoders' limits).
bool IsWritableStream(const WmStreamInfo& stream);

// The stream's media type: VIDEOINFOHEADER or WAVEFORMATEX (with the codec data) behind it.
void StreamMediaType(const WmStreamInfo& stream, CMediaType* mt);

}  // namespace dshow::filters

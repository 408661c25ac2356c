// The audio and video format blocks the system filters read out of media types and build into them.
#include "media_types.h"
#include <cstring>
#include "pcm_converter.h"

namespace dshow::filters {

// Format blocks are checked before they are read and built whole when they are written. The
// readers test a type's GUIDs, block pointer and block length before casting, and return a pointer
// into the type's own block, so the result lasts no longer than that block; null means the type
// does not fit. The builders fill a CMediaType from a finished header and take its sizes as given.
const WAVEFORMATEX* WaveFormatOf(const AM_MEDIA_TYPE& mt, ULONG least) {
    if (mt.majortype != MEDIATYPE_Audio || mt.formattype != FORMAT_WaveFormatEx || !mt.pbFormat || mt.cbFormat < least)
        return nullptr;
    return reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat);
}

// Copies 16 of the 18 bytes, because WaveFormatOf by default accepts a block that ends before
// cbSize; a whole-struct copy would read past it.
WAVEFORMATEX PcmFieldsOf(const WAVEFORMATEX& w) {
    WAVEFORMATEX copy{};
    std::memcpy(&copy, &w, sizeof(WAVEFORMATEX) - 2);
    copy.cbSize = 0;
    return copy;
}

bool IsConvertiblePcmType(const AM_MEDIA_TYPE& mt) {
    const WAVEFORMATEX* w = WaveFormatOf(mt);
    if (!w) return false;
    const WAVEFORMATEX pcm = PcmFieldsOf(*w);
    // At 44100 Hz with 4-byte blocks the byte rate must be exactly 176400.
    return IsConvertiblePcm(pcm) && pcm.nAvgBytesPerSec == pcm.nSamplesPerSec * pcm.nBlockAlign;
}

WAVEFORMATEX PcmWaveFormat(DWORD rate, WORD channels, WORD bits) {
    WAVEFORMATEX w{};
    w.wFormatTag = WAVE_FORMAT_PCM;
    w.nChannels = channels;
    w.nSamplesPerSec = rate;
    w.wBitsPerSample = bits;
    // Two channels of 16 bits give 32 / 8 = 4 bytes a block.
    w.nBlockAlign = static_cast<WORD>(channels * bits / 8);
    w.nAvgBytesPerSec = rate * w.nBlockAlign;
    return w;
}

CMediaType PcmMediaType(const WAVEFORMATEX& w) {
    CMediaType mt;
    mt.InitMediaType();
    mt.SetType(&MEDIATYPE_Audio);
    mt.SetSubtype(&MEDIASUBTYPE_PCM);
    mt.SetFormatType(&FORMAT_WaveFormatEx);
    mt.SetFormat(reinterpret_cast<BYTE*>(const_cast<WAVEFORMATEX*>(&w)), sizeof(w));
    mt.SetSampleSize(w.nBlockAlign);
    return mt;
}

const VIDEOINFOHEADER* VideoInfoOf(const AM_MEDIA_TYPE& mt) {
    if (mt.majortype != MEDIATYPE_Video || mt.formattype != FORMAT_VideoInfo || !mt.pbFormat ||
        mt.cbFormat < sizeof(VIDEOINFOHEADER))
        return nullptr;
    return reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat);
}

// The major type is not checked here, unlike in VideoInfoOf. The two headers hold bmiHeader at
// different offsets, so the format type must pick the cast.
const BITMAPINFOHEADER* BitmapHeaderOf(const AM_MEDIA_TYPE& mt) {
    if (!mt.pbFormat) return nullptr;
    if (mt.formattype == FORMAT_VideoInfo && mt.cbFormat >= sizeof(VIDEOINFOHEADER))
        return &reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat)->bmiHeader;
    if (mt.formattype == FORMAT_VideoInfo2 && mt.cbFormat >= sizeof(VIDEOINFOHEADER2))
        return &reinterpret_cast<const VIDEOINFOHEADER2*>(mt.pbFormat)->bmiHeader;
    return nullptr;
}

CMediaType VideoInfoMediaType(const GUID& subtype, const VIDEOINFOHEADER& vih) {
    CMediaType mt;
    mt.InitMediaType();
    mt.SetType(&MEDIATYPE_Video);
    mt.SetSubtype(&subtype);
    mt.SetFormatType(&FORMAT_VideoInfo);
    mt.SetFormat(reinterpret_cast<BYTE*>(const_cast<VIDEOINFOHEADER*>(&vih)), sizeof(vih));
    // biSizeImage is not worked out from width and height, so the caller must have set it.
    mt.SetSampleSize(vih.bmiHeader.biSizeImage);
    return mt;
}

}  // namespace dshow::filters

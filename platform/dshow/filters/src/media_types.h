#pragma once
// The audio and video format blocks the system filters read out of media types and
// build into them.
#include "dshow/streams.h"

namespace dshow::filters {

// A media type's WAVEFORMATEX, or null when it has none of at least `least` bytes (by
// default the 16-byte PCM form, which may leave cbSize out).
const WAVEFORMATEX* WaveFormatOf(const AM_MEDIA_TYPE& mt, ULONG least = sizeof(WAVEFORMATEX) - 2);
// The PCM fields of a format, with cbSize 0.
WAVEFORMATEX PcmFieldsOf(const WAVEFORMATEX& w);
// Integer PCM the converter handles whose byte rate agrees with its rate and blocks.
bool IsConvertiblePcmType(const AM_MEDIA_TYPE& mt);
// Integer PCM of that rate, channel count and sample size.
WAVEFORMATEX PcmWaveFormat(DWORD rate, WORD channels, WORD bits);
// The media type of a PCM format: fixed-size samples of one block.
CMediaType PcmMediaType(const WAVEFORMATEX& w);

// A media type's VIDEOINFOHEADER, or null when it has none.
const VIDEOINFOHEADER* VideoInfoOf(const AM_MEDIA_TYPE& mt);
// The bitmap header of a VIDEOINFOHEADER or VIDEOINFOHEADER2 format, or null.
const BITMAPINFOHEADER* BitmapHeaderOf(const AM_MEDIA_TYPE& mt);
// The media type of a picture format of fixed-size samples, biSizeImage bytes each.
CMediaType VideoInfoMediaType(const GUID& subtype, const VIDEOINFOHEADER& vih);

}  // namespace dshow::filters

#pragma once
// The media types of the elementary streams the splitter recognises, read from the
// first bytes of a payload or given by a DVD IFO file.
#include <cstddef>

#include "dshow/streams.h"

namespace mpeg2splitter {

// MPEG-1 audio: the payload must start on a frame header.
bool MpegAudioType(const BYTE* payload, size_t length, CMediaType* mt);
// Where in `data` (payload bytes of one MPEG audio stream, packet after packet) the first
// frame header lies that the next frame's header confirms (same layer and sampling
// rate); `length` when there is none. Free-format frames, whose length the header does
// not give, are passed over.
size_t FindMpegAudioFrame(const BYTE* data, size_t length);
// MPEG-2 video: a sequence header first in the payload, followed by its sequence
// extension (MPEG-1 video has none and is refused).
bool Mpeg2VideoType(const BYTE* payload, size_t length, int pixelsPerInch, CMediaType* mt);
// AC-3: the first sync word at or after `from` (either byte order) gives the rate and bit rate.
bool Ac3Type(const BYTE* payload, size_t length, size_t from, CMediaType* mt);
// AC-3 as a DVD IFO file describes it (no frame at hand).
void DvdAc3Type(int channels, int rate, CMediaType* mt);
// DVD LPCM of `bits` per sample (16, 20 or 24).
void LpcmType(int channels, int rate, int bits, CMediaType* mt);
void SubpictureType(CMediaType* mt);

}  // namespace mpeg2splitter

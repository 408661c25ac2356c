#pragma once
// The MPEG-1/2 video decoder: opens an elementary or program stream (one or
// two layers), decodes the picture the stream stands at, and hands it out as
// planes or as an image file in memory.
//
//   MpegVideoDecoder d;
//   if (d.Open(path, nullptr, 0, 0, 2048, 2048) == 1) {
//       if (d.baseStream->lastPictureNumber < 0) d.baseStream->CountPictures();
//       d.pictureDecoder.DecodePicture();
//       d.pictureDecoder.GetFrame(buffer, &w, &h, kOutputBitmap, bufferSize);
//   }
#include "mpeg/bit_reader.h"
#include "mpeg/file_source.h"
#include "mpeg/input_stream.h"
#include "mpeg/picture_decoder.h"
#include "mpeg/status.h"
#include "mpeg/stream_headers.h"

// Optional per-macroblock arrays; nothing in the suite fills or reads them.
struct MpegSideBuffers {
    void* arrays[16];
};
static_assert(sizeof(void*) != 8 || sizeof(MpegSideBuffers) == 128, "16 array pointers");

class MpegVideoDecoder {
public:
    MpegVideoDecoder();
    ~MpegVideoDecoder();
    MpegVideoDecoder(const MpegVideoDecoder&) = delete;
    MpegVideoDecoder& operator=(const MpegVideoDecoder&) = delete;

    int Open(const char* basePath, const char* enhancementPath, int baseStreamIndex, int enhancementStreamIndex,
             int baseBufferSize, int enhancementBufferSize);
    int OpenTyped(const char* basePath, const char* enhancementPath, BOOL baseIsProgramStream,
                  BOOL enhancementIsProgramStream, int baseStreamIndex, int enhancementStreamIndex, int baseBufferSize,
                  int enhancementBufferSize);
    void Close();
    MpegSideBuffers* AllocSideBuffers();
    void FreeSideBuffers();

    MpegInputStream* baseStream = nullptr;
    MpegInputStream* enhancementStream = nullptr;
    MpegPictureDecoder pictureDecoder;
    MpegSideBuffers* sideBuffers = nullptr;
    BYTE twoLayers = 0;
    int status = mpeg_status::kNotOpen;
    MpegStreamHeaders* headers[2] = {nullptr, nullptr};
    BYTE* secondField[2] = {nullptr, nullptr};

private:
    int OpenLayers(const char* basePath, const char* enhancementPath, int baseType, int enhancementType,
                   int baseStreamIndex, int enhancementStreamIndex, int baseBufferSize, int enhancementBufferSize);
};

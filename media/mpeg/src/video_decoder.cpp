// MpegVideoDecoder: opening one or two layers and the optional side buffers.
#include <cstdlib>
#include <new>

#include "mpeg/video_decoder.h"

using namespace mpeg_status;

namespace {
// Stream type argument of OpenLayers: sniff, or the caller's choice.
constexpr int kSniff = -1;

// With kSniff the stream finds out its own type. Otherwise 1 selects a program stream, and any
// other value is passed on as not being one.
int OpenStream(MpegInputStream* stream, const char* path, int type, int index, int bufferSize) {
    if (type == kSniff) return stream->Open(path, index, bufferSize);
    return stream->OpenTyped(path, type == 1, index, bufferSize);
}
}  // namespace

MpegVideoDecoder::MpegVideoDecoder() = default;

MpegVideoDecoder::~MpegVideoDecoder() { Close(); }

// Also the cleanup path for a failed OpenLayers, so it has to cope with a half-built state. The
// picture decoder goes first because Setup gave it the stream pointers. headers and secondField
// point into the streams and are cleared with them. An error status is replaced by kNotOpen, which
// allows a new Open.
void MpegVideoDecoder::Close() {
    pictureDecoder.Release();
    FreeSideBuffers();
    delete baseStream;
    delete enhancementStream;
    baseStream = enhancementStream = nullptr;
    headers[0] = headers[1] = nullptr;
    secondField[0] = secondField[1] = nullptr;
    twoLayers = 0;
    status = kNotOpen;
}

int MpegVideoDecoder::Open(const char* basePath, const char* enhancementPath, int baseStreamIndex,
                           int enhancementStreamIndex, int baseBufferSize, int enhancementBufferSize) {
    return OpenLayers(basePath, enhancementPath, kSniff, kSniff, baseStreamIndex, enhancementStreamIndex,
                      baseBufferSize, enhancementBufferSize);
}

int MpegVideoDecoder::OpenTyped(const char* basePath, const char* enhancementPath, BOOL baseIsProgramStream,
                                BOOL enhancementIsProgramStream, int baseStreamIndex, int enhancementStreamIndex,
                                int baseBufferSize, int enhancementBufferSize) {
    // The flags are reduced to 0 or 1, so no caller's value can be mistaken for kSniff, which is
    // -1.
    return OpenLayers(basePath, enhancementPath, baseIsProgramStream ? 1 : 0, enhancementIsProgramStream ? 1 : 0,
                      baseStreamIndex, enhancementStreamIndex, baseBufferSize, enhancementBufferSize);
}

int MpegVideoDecoder::OpenLayers(const char* basePath, const char* enhancementPath, int baseType, int enhancementType,
                                 int baseStreamIndex, int enhancementStreamIndex, int baseBufferSize,
                                 int enhancementBufferSize) {
    // Any status but kNotOpen blocks opening, including an error left by AllocSideBuffers; Close
    // has to be called first.
    if (status != kNotOpen) return kBadState;
    twoLayers = enhancementPath != nullptr;
    baseStream = new (std::nothrow) MpegInputStream();
    if (baseStream == nullptr) {
        Close();
        return kNoMemory;
    }
    int r = OpenStream(baseStream, basePath, baseType, baseStreamIndex, baseBufferSize);
    if (r != kOk) {
        Close();
        return r;
    }
    // These are pointers into the stream object, not copies, so later header parsing shows through
    // them and they are valid until Close.
    headers[0] = &baseStream->headers;
    secondField[0] = &baseStream->current.secondField;
    if (twoLayers) {
        enhancementStream = new (std::nothrow) MpegInputStream();
        if (enhancementStream == nullptr) {
            Close();
            return kNoMemory;
        }
        r = OpenStream(enhancementStream, enhancementPath, enhancementType, enhancementStreamIndex,
                       enhancementBufferSize);
        if (r != kOk) {
            Close();
            return r;
        }
        headers[1] = &enhancementStream->headers;
        secondField[1] = &enhancementStream->current.secondField;
        // Two layers make sense if at least one sequence header announced scalability. The test
        // needs both streams open, since opening is what fills their headers.
        if (headers[0]->scalable_mode == kScalableNone && headers[1]->scalable_mode == kScalableNone) {
            Close();
            return kBadState;
        }
    }
    r = pictureDecoder.Setup(baseStream, enhancementStream);
    if (r != kOk) {
        Close();
        return r;
    }
    pictureDecoder.SelectCurrentFrame();
    // Set last, so the decoder counts as open once the streams and the picture decoder are both
    // ready.
    status = kOk;
    return kOk;
}

MpegSideBuffers* MpegVideoDecoder::AllocSideBuffers() {
    // On a decoder that is not open the result is null and status is left alone; the failures
    // below do change it.
    if (status == kNotOpen || baseStream == nullptr) return nullptr;
    if (sideBuffers != nullptr) {
        status = kBadState;
        return nullptr;
    }
    const int chroma = baseStream->headers.chroma_format;
    if (chroma < 1 || chroma > 3) {
        status = kUnsupported;
        return nullptr;
    }
    const size_t n = pictureDecoder.macroblockCount;
    // Byte counts per array, scaled by the number of macroblocks. For 1350 macroblocks the entry
    // of 512 * n takes 691200 bytes, and with chroma_format 1 the last two take 172800 each. The
    // chroma_format check above keeps the last branch to format 3.
    const size_t sizes[16] = {n,
                              2 * n,
                              2 * n,
                              2 * n,
                              2 * n,
                              2 * n,
                              2 * n,
                              2 * n,
                              2 * n,
                              n,
                              n,
                              n,
                              n,
                              512 * n,
                              (chroma == 1   ? 128
                               : chroma == 2 ? 256
                                             : 512) *
                                  n,
                              (chroma == 1   ? 128
                               : chroma == 2 ? 256
                                             : 512) *
                                  n};
    MpegSideBuffers* block = new (std::nothrow) MpegSideBuffers();
    if (block == nullptr) {
        status = kNoMemory;
        return nullptr;
    }
    for (int i = 0; i < 16; ++i) {
        // At least one byte is requested, because calloc may return null for size zero and that
        // would look like a failure. The contents start out as zero.
        block->arrays[i] = std::calloc(sizes[i] ? sizes[i] : 1, 1);
        if (block->arrays[i] == nullptr) {
            // Frees the arrays obtained so far. sideBuffers is still null, so a failed call leaves
            // nothing behind and can be told from success.
            for (int j = 0; j < i; ++j) std::free(block->arrays[j]);
            delete block;
            status = kNoMemory;
            return nullptr;
        }
    }
    sideBuffers = block;
    return sideBuffers;
}

void MpegVideoDecoder::FreeSideBuffers() {
    // Makes repeated calls harmless, which Close relies on when no side buffers were allocated.
    if (sideBuffers == nullptr) return;
    for (void* p : sideBuffers->arrays) std::free(p);
    delete sideBuffers;
    sideBuffers = nullptr;
}

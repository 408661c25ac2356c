#pragma once
// The compressors' way out of an FFmpeg encoder: every packet the encoder gives back
// goes downstream in a sample of its own, stamped by the compressor.
#include <functional>
#include "dshow/streams.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace dshow::filters {

// Sets a sample's times and sync point from the packet it carries.
using StampPacket = std::function<void(IMediaSample* sample, const AVPacket& packet)>;

// Sends a frame (null: the end of the stream) to the encoder and delivers what comes
// out through `packet`. The first failure to deliver is returned; a frame the encoder
// refuses is E_FAIL, the end refused (already sent) is S_OK.
HRESULT EncodeAndDeliver(AVCodecContext* codec, AVPacket* packet, const AVFrame* frame, CBaseOutputPin* output,
                         const StampPacket& stamp);

}  // namespace dshow::filters

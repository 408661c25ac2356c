// The compressors' way out of an FFmpeg encoder.
#include "encoder_output.h"
#include <cstring>
extern "C" {
#include <libavcodec/avcodec.h>
}

namespace dshow::filters {

HRESULT EncodeAndDeliver(AVCodecContext* codec, AVPacket* packet, const AVFrame* frame, CBaseOutputPin* output,
                         const StampPacket& stamp) {
    // A refusal returns before the loop, so packets are read only after the encoder has taken a
    // frame or the end.
    if (avcodec_send_frame(codec, frame) < 0) return frame ? E_FAIL : S_OK;
    HRESULT result = S_OK;
    // One frame may yield no packet or several, because an encoder can hold frames back; a
    // negative result stops the loop, whether it wants more input or is drained.
    while (avcodec_receive_packet(codec, packet) >= 0) {
        IMediaSample* out = nullptr;
        HRESULT hr = output->GetDeliveryBuffer(&out, nullptr, nullptr, 0);
        if (SUCCEEDED(hr)) {
            BYTE* dst = nullptr;
            out->GetPointer(&dst);
            if (out->GetSize() >= packet->size) {
                std::memcpy(dst, packet->data, static_cast<size_t>(packet->size));
                out->SetActualDataLength(packet->size);
                stamp(out, *packet);
                hr = output->Deliver(out);
            } else {
                hr = E_UNEXPECTED;
            }
            out->Release();
        }
        av_packet_unref(packet);
        // S_FALSE from downstream is kept as well, and the loop goes on so that no packet stays
        // behind in the encoder.
        if (hr != S_OK && result == S_OK) result = hr;
    }
    return result;
}

}  // namespace dshow::filters

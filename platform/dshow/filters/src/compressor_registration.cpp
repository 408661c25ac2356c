// Lists the compressors in the video and audio compressor categories of the system
// device enumerator: each with its "FriendlyName" and "CLSID", only when the linked
// FFmpeg has its encoder.
#include <mutex>
#include "compressor_audio.h"
#include "compressor_registration.h"
#include "compressor_video.h"
#include "dshow/graph.h"

namespace dshow::filters {

void RegisterCompressors() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterDeviceProvider(CLSID_VideoCompressorCategory, [](std::vector<DeviceEntry>& entries) {
            for (size_t i = 0; i < kVideoCompressorCount; ++i) {
                const VideoCompressorInfo& info = kVideoCompressors[i];
                if (!EncoderAvailable(info.encoder)) continue;
                DeviceEntry e;
                e.friendlyName = info.name;
                e.clsid = info.clsid;
                e.create = [&info](REFIID riid, void** ppv) { return VideoCompressor::Create(info, riid, ppv); };
                entries.push_back(std::move(e));
            }
        });
        RegisterDeviceProvider(CLSID_AudioCompressorCategory, [](std::vector<DeviceEntry>& entries) {
            for (size_t i = 0; i < kAudioCompressorCount; ++i) {
                const AudioCompressorInfo& info = kAudioCompressors[i];
                if (!EncoderAvailable(info.encoder)) continue;
                DeviceEntry e;
                e.friendlyName = info.name;
                e.clsid = info.clsid;
                e.create = [&info](REFIID riid, void** ppv) { return AudioCompressor::Create(info, riid, ppv); };
                entries.push_back(std::move(e));
            }
        });
    });
}

namespace {
const bool g_registered = (RegisterCompressors(), true);
}  // namespace

}  // namespace dshow::filters

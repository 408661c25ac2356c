#pragma once
// The audio capture filter over an ALSA capture PCM.
#include <string>
#include "dshow/dshow.h"

namespace dshow::devices {

extern const CLSID CLSID_LumetraAlsaCapture;

// pcm: the device as the wave-in list names it ("hw:0,0"); it is opened through
// ALSA's converting plug layer so that every offered format works.
HRESULT CreateAlsaAudioCapture(const std::string& pcm, REFIID riid, void** ppv);

}  // namespace dshow::devices

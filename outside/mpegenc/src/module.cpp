// The module's class table and entry points.
#include "dshow/dllentry.h"
#include "mpeg_encoder_filter.h"

namespace {

// The null subtype names no pixel format in the registry entry; CheckMediaType on the pin decides
// which ones connect.
const AMOVIESETUP_MEDIATYPE kVideoTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_NULL}};
const AMOVIESETUP_MEDIATYPE kAudioTypes[] = {{&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM}};
const AMOVIESETUP_PIN kPins[] = {
    {u"Video", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kVideoTypes},
    {u"Audio", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kAudioTypes},
};
// This merit keeps the filter out of automatic graph building, so an application has to add it by
// CLSID.
const AMOVIESETUP_FILTER kFilter = {&CLSID_MpegEncoder, u"MPEG Encoder", MERIT_DO_NOT_USE, 2, kPins};

}  // namespace

// The DirectShow base classes link to this array and its count by name.
CFactoryTemplate g_Templates[] = {
    {u"MPEG Encoder", &CLSID_MpegEncoder, mpegenc::CMpegEncoder::CreateInstance, nullptr, &kFilter},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }

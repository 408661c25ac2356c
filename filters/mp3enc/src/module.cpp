// The module KVMp3Enc: its class factory and registration.
#include "about_page.h"
#include "dshow/dllentry.h"
#include "mp3_encoder_filter.h"
#include "mp3enc/mp3enc.h"

namespace {

// These static tables tell the DirectShow base classes what the module can create and register: a
// factory template points to the filter's registration record, which points to its pins and their
// media types. The two exported functions pass TRUE to register and FALSE to unregister.
const AMOVIESETUP_MEDIATYPE kInputTypes[] = {{&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM}};
const AMOVIESETUP_MEDIATYPE kOutputTypes[] = {{&MEDIATYPE_Audio, &MEDIASUBTYPE_MPEG1AudioPayload},
                                              {&MEDIATYPE_Audio, &MEDIASUBTYPE_MPEG2_AUDIO}};
const AMOVIESETUP_PIN kPins[] = {
    {u"PCM Input", FALSE, FALSE, TRUE, TRUE, &CLSID_NULL, nullptr, 1, kInputTypes},
    {u"MPEG Output", FALSE, TRUE, TRUE, TRUE, &CLSID_NULL, nullptr, 2, kOutputTypes},
};
const AMOVIESETUP_FILTER kFilter = {&CLSID_KVMp3Encoder, u"KV MP3 Encoder", 0x100000, 2, kPins};

}  // namespace

// The base classes' class factory finds this array and its count by these exact names.
CFactoryTemplate g_Templates[] = {
    {u"KV MP3 Encoder", &CLSID_KVMp3Encoder, CMp3EncoderFilter::CreateInstance, nullptr, &kFilter},
    {u"About", &CLSID_KVMp3EncoderAbout, CMp3EncoderAboutPage::CreateInstance, nullptr, nullptr},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }

// The module KVAudioPicker: its class factory and registration.
#include "audio_picker_filter.h"
#include "audio_picker_page.h"
#include "audiopicker/audiopicker.h"
#include "dshow/dllentry.h"

namespace {

// Static tables describe the filter and its page to the DirectShow base library, which creates and
// registers the classes from them.
const AMOVIESETUP_MEDIATYPE kPinTypes[] = {{&MEDIATYPE_Audio, &MEDIASUBTYPE_NULL}};
const AMOVIESETUP_PIN kPins[] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kPinTypes},
    {u"Output", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kPinTypes},
};
// This merit keeps automatic graph building from choosing the filter; it has to be added
// explicitly.
const AMOVIESETUP_FILTER kFilter = {&CLSID_AudioPicker, u"KV_AudioPicker_Filter", MERIT_DO_NOT_USE, 2, kPins};

}  // namespace

// The page has no filter data, so its last field is null.
CFactoryTemplate g_Templates[] = {
    {u"KV_AudioPicker_Filter", &CLSID_AudioPicker, CAudioPickerFilter::CreateInstance, nullptr, &kFilter},
    {u"Setting", &CLSID_AudioPickerPage, CAudioPickerPage::CreateInstance, nullptr, nullptr},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }

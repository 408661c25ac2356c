// The module kvmpeg2splitter: its class factory, registration record and entry points.
#include "dshow/dllentry.h"
#include "mpeg2splitter/mpeg2splitter.h"
#include "splitter_filter.h"
#include "splitter_page.h"
#include "splitter_registration.h"

namespace mpeg2splitter {

namespace {
const AMOVIESETUP_MEDIATYPE kInputTypes[] = {{&MEDIATYPE_Stream, &MEDIASUBTYPE_MPEG2_PROGRAM}};
const AMOVIESETUP_MEDIATYPE kAudioTypes[] = {{&MEDIATYPE_Audio, &MEDIASUBTYPE_MPEG1AudioPayload}};
const AMOVIESETUP_MEDIATYPE kVideoTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_MPEG2_VIDEO}};
// The two output pins are marked as ones the filter may have no instance of, since a stream need
// not carry both audio and video.
const AMOVIESETUP_PIN kPins[] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kInputTypes},
    {u"Audio Output", FALSE, TRUE, TRUE, FALSE, &CLSID_NULL, nullptr, 1, kAudioTypes},
    {u"Video Output", FALSE, TRUE, TRUE, FALSE, &CLSID_NULL, nullptr, 1, kVideoTypes},
};
}  // namespace

// The merit keeps the filter out of automatic graph building, so it has to be added by its class
// id. The 3 must match the entries in kPins.
const AMOVIESETUP_FILTER kSplitterSetup = {&CLSID_Mpeg2Splitter, u"kvmpeg2splitter", MERIT_DO_NOT_USE, 3, kPins};

}  // namespace mpeg2splitter

// The base library's entry points find the classes through this array and its count. The page has
// no setup record, so it is registered as a plain COM class.
CFactoryTemplate g_Templates[] = {
    {u"kvmpeg2splitter", &CLSID_Mpeg2Splitter, mpeg2splitter::CMpeg2Splitter::CreateInstance, nullptr,
     &mpeg2splitter::kSplitterSetup},
    {u"Splitter Property", &CLSID_SplitterPage, mpeg2splitter::CSplitterPage::CreateInstance, nullptr, nullptr},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }

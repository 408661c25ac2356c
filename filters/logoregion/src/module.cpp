// The module KVVideoDaubex: its class factory and registration.
#include "daubex_filter.h"
#include "daubex_page.h"
#include "dshow/dllentry.h"
#include "logoregion/logoregion.h"

namespace {

// Describes the filter, its two pins and its property page in tables that the class factory and
// both registration calls work from.
const AMOVIESETUP_MEDIATYPE kPinTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_NULL}};
const AMOVIESETUP_PIN kPins[] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kPinTypes},
    {u"Output", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kPinTypes},
};
// With this merit the graph builder does not pick the filter by itself; an application has to add
// it.
const AMOVIESETUP_FILTER kFilter = {&CLSID_Daubex, u"KV Video Daubex", MERIT_DO_NOT_USE, 2, kPins};

}  // namespace

// The page has no filter data, so it is registered as a COM class only.
CFactoryTemplate g_Templates[] = {
    {u"KV Video Daubex", &CLSID_Daubex, CDaubexFilter::CreateInstance, nullptr, &kFilter},
    {u"KV Video Daubex Property Page", &CLSID_DaubexPage, CDaubexPage::CreateInstance, nullptr, nullptr},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }

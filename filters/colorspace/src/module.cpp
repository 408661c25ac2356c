// The module KVColorSpaceConverter: its class factory and registration.
#include "colorspace/colorspace.h"
#include "color_space_converter.h"
#include "color_space_page.h"
#include "dshow/dllentry.h"

namespace {

// GUID_NULL as the subtype stands for any subtype, so the registry entry says only "video"; which
// subtypes really fit is settled when the pins connect.
const AMOVIESETUP_MEDIATYPE kPinTypes[] = {{&MEDIATYPE_Video, &GUID_NULL}};
const AMOVIESETUP_PIN kPins[] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, u"Output", 1, kPinTypes},
    {u"Output", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kPinTypes},
};
// At MERIT_UNLIKELY intelligent connect may still insert the filter, but tries filters of higher
// merit first. The 2 has to equal the number of entries in kPins.
const AMOVIESETUP_FILTER kFilter = {&CLSID_KVColorSpaceConverter, u"KV Color Space Converter", MERIT_UNLIKELY, 2,
                                    kPins};

}  // namespace

// The page has no setup data, so it is registered as a COM class but not as a filter.
CFactoryTemplate g_Templates[] = {
    {u"KV Color Space Converter", &CLSID_KVColorSpaceConverter, CColorSpaceConverter::CreateInstance, nullptr,
     &kFilter},
    {u"Setting", &CLSID_KVColorSpacePage, CColorSpacePage::CreateInstance, nullptr, nullptr},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }

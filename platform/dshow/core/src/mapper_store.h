#pragma once
// The filter mapper's registry entries: HKCR\CLSID\{category}\Instance\{name}
// with "FriendlyName", "CLSID", "Merit" and "FilterData" (merit and pins, binary).
#include <string>
#include <vector>
#include "dshow/streams.h"

namespace dshow::detail {

struct PinTypes {
    GUID major;
    GUID minor;
};

struct RegisteredPin {
    DWORD flags = 0;  // REG_PINFLAG_B_*
    std::vector<PinTypes> types;
    GUID category = GUID_NULL;
};

struct RegisteredFilter {
    CLSID clsid = GUID_NULL;
    std::u16string name;
    DWORD merit = 0;
    std::vector<RegisteredPin> pins;
};

// instance NULL: the filter's CLSID text.
HRESULT RegisterFilterEntry(REFCLSID clsid, LPCWSTR name, REFCLSID category, LPCOLESTR instance, const REGFILTER2* rf2);
HRESULT UnregisterFilterEntry(REFCLSID category, LPCOLESTR instance, REFCLSID clsid);
// The filters registered in the process with RegisterBuiltinFilter, for one category.
std::vector<RegisteredFilter> BuiltinFilterEntries(REFCLSID category);
// Converts a setup table's pins.
std::vector<RegisteredPin> PinsFromSetup(const REGFILTER2& rf2);

// Every filter registered under a category (entries that do not parse are skipped),
// the process's built-in filters included.
std::vector<RegisteredFilter> ReadFilterEntries(REFCLSID category);

// The FilterData encoding, exposed for tests of damaged registry text.
std::vector<BYTE> EncodeFilterData(DWORD merit, const std::vector<RegisteredPin>& pins);
bool DecodeFilterData(const BYTE* data, size_t size, DWORD* merit, std::vector<RegisteredPin>* pins);

}  // namespace dshow::detail

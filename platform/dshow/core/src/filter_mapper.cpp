// CLSID_FilterMapper2: filter registration and matching over the registry.
#include <algorithm>
#include "dshow/streams.h"
#include "dshow/graph.h"
#include "mapper_store.h"

namespace dshow::detail {

namespace {

// Tells whether a pin accepts at least one of the requested types. The array is flat, a major type
// followed by its minor type, so count 2 means four GUIDs and the second pair sits at indexes 2
// and 3. GUID_NULL on either side matches anything.
bool PinTakes(const RegisteredPin& pin, DWORD count, const GUID* types) {
    // No requested types means no restriction, even for a pin registered without types. With a
    // restriction, such a pin fails because the loop has nothing to compare.
    if (count == 0) return true;
    for (const PinTypes& t : pin.types) {
        for (DWORD i = 0; i < count; ++i) {
            const GUID& major = types[2 * i];
            const GUID& minor = types[2 * i + 1];
            bool majorOk =
                IsEqualGUID(major, GUID_NULL) || IsEqualGUID(t.major, GUID_NULL) || IsEqualGUID(t.major, major);
            bool minorOk =
                IsEqualGUID(minor, GUID_NULL) || IsEqualGUID(t.minor, GUID_NULL) || IsEqualGUID(t.minor, minor);
            if (majorOk && minorOk) return true;
        }
    }
    return false;
}

// Keeps no state of its own; each call works directly on the registered entries, so separate
// instances see the same filters.
class FilterMapper : public CUnknown, public IFilterMapper2 {
public:
    explicit FilterMapper(LPUNKNOWN pUnk) : CUnknown(TEXT("Filter mapper"), pUnk) {}
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (IsEqualIID(riid, IID_IFilterMapper2)) return GetInterface(static_cast<IFilterMapper2*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }

    STDMETHODIMP CreateCategory(REFCLSID clsidCategory, DWORD dwCategoryMerit, LPCWSTR Description) override {
        // A category is stored like a filter, as an entry under CLSID_ActiveMovieCategories with
        // its own CLSID as the filter id. Zeroing the structure leaves it with no pins.
        REGFILTER2 rf2{};
        rf2.dwVersion = 1;
        rf2.dwMerit = dwCategoryMerit;
        return RegisterFilterEntry(clsidCategory, Description, CLSID_ActiveMovieCategories, nullptr, &rf2);
    }

    STDMETHODIMP UnregisterFilter(const CLSID* pclsidCategory, LPCOLESTR szInstance, REFCLSID Filter) override {
        // A null category means the same default as in RegisterFilter, so an entry registered
        // without a category can be removed without one.
        return UnregisterFilterEntry(pclsidCategory ? *pclsidCategory : CLSID_LegacyAmFilterCategory, szInstance,
                                     Filter);
    }

    STDMETHODIMP RegisterFilter(REFCLSID clsidFilter, LPCWSTR Name, IMoniker** ppMoniker, const CLSID* pclsidCategory,
                                LPCOLESTR szInstance, const REGFILTER2* prf2) override {
        CheckPointer(prf2, E_POINTER);
        const CLSID& category = pclsidCategory ? *pclsidCategory : CLSID_LegacyAmFilterCategory;
        HRESULT hr = RegisterFilterEntry(clsidFilter, Name, category, szInstance, prf2);
        // The moniker is optional and is built from the values just registered, without reading
        // the entry back.
        if (SUCCEEDED(hr) && ppMoniker) {
            DeviceEntry entry;
            entry.friendlyName = Name ? Name : u"";
            entry.clsid = clsidFilter;
            hr = CreateDeviceMoniker(category, entry, ppMoniker);
        }
        return hr;
    }

    // Reads the default category, drops the filters that miss a condition and returns the rest as
    // monikers, highest merit first. The unnamed parameters, among them the mediums and pin
    // categories, do not affect the result.
    STDMETHODIMP EnumMatchingFilters(IEnumMoniker** ppEnum, DWORD, BOOL, DWORD dwMerit, BOOL bInputNeeded,
                                     DWORD cInputTypes, const GUID* pInputTypes, const REGPINMEDIUM*, const CLSID*,
                                     BOOL bRender, BOOL bOutputNeeded, DWORD cOutputTypes, const GUID* pOutputTypes,
                                     const REGPINMEDIUM*, const CLSID*) override {
        CheckPointer(ppEnum, E_POINTER);
        if ((cInputTypes && !pInputTypes) || (cOutputTypes && !pOutputTypes)) return E_POINTER;
        std::vector<RegisteredFilter> matches;
        for (RegisteredFilter& f : ReadFilterEntries(CLSID_LegacyAmFilterCategory)) {
            // The limit is inclusive: a filter whose merit equals dwMerit stays in.
            if (f.merit < dwMerit) continue;
            // inputOk and outputOk start true when no types were requested, so a filter without
            // pins on that side is not rejected for its types. Whether such pins must exist is a
            // separate test below.
            bool hasInput = false, hasOutput = false, inputOk = cInputTypes == 0, outputOk = cOutputTypes == 0,
                 rendered = false;
            for (const RegisteredPin& pin : f.pins) {
                if (pin.flags & REG_PINFLAG_B_OUTPUT) {
                    hasOutput = true;
                    if (PinTakes(pin, cOutputTypes, pOutputTypes)) outputOk = true;
                } else {
                    hasInput = true;
                    if (pin.flags & REG_PINFLAG_B_RENDERER) rendered = true;
                    if (PinTakes(pin, cInputTypes, pInputTypes)) inputOk = true;
                }
            }
            if (bInputNeeded && !hasInput) continue;
            if (bOutputNeeded && !hasOutput) continue;
            if (!inputOk || !outputOk) continue;
            // A filter counts as a renderer if an input pin is flagged so or if it has no outputs.
            // One with an output and no flagged input is dropped; one with inputs alone is kept.
            if (bRender && !rendered && hasOutput) continue;
            matches.push_back(std::move(f));
        }
        // A stable sort keeps filters of equal merit in the order in which they were read.
        std::stable_sort(matches.begin(), matches.end(),
                         [](const RegisteredFilter& a, const RegisteredFilter& b) { return a.merit > b.merit; });
        std::vector<IMoniker*> monikers;
        for (const RegisteredFilter& f : matches) {
            DeviceEntry entry;
            entry.friendlyName = f.name;
            entry.clsid = f.clsid;
            IMoniker* m = nullptr;
            // An entry whose moniker cannot be made is left out and does not fail the whole call.
            if (SUCCEEDED(CreateDeviceMoniker(CLSID_LegacyAmFilterCategory, entry, &m))) monikers.push_back(m);
        }
        HRESULT hr = com::CreateMonikerEnumerator(monikers.data(), static_cast<ULONG>(monikers.size()), ppEnum);
        // Gives back the references obtained from CreateDeviceMoniker, whether or not the
        // enumerator could be made.
        for (IMoniker* m : monikers) m->Release();
        return hr;
    }
};

}  // namespace

HRESULT CreateFilterMapper(LPUNKNOWN pUnkOuter, REFIID riid, void** ppv) {
    CheckPointer(ppv, E_POINTER);
    auto* object = new FilterMapper(pUnkOuter);
    // Holds the object during the query, so that a refused interface destroys it at the release
    // and a granted one leaves it with the caller's reference.
    object->NonDelegatingAddRef();
    HRESULT hr = object->NonDelegatingQueryInterface(riid, ppv);
    object->NonDelegatingRelease();
    return hr;
}

}  // namespace dshow::detail

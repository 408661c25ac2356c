// Filters that live in the process's own libraries, registered at load time.
#include <map>
#include <mutex>
#include "dshow/graph.h"
#include "dshow/streams.h"
#include "mapper_store.h"

namespace dshow {

namespace {

struct BuiltinFilter {
    detail::RegisteredFilter entry;
    CLSID category;
    FilterCreator create;
};

struct BuiltinTable {
    std::mutex lock;
    std::map<CLSID, BuiltinFilter, com::GuidLess> filters;
};

BuiltinTable& Table() {
    static BuiltinTable* table = new BuiltinTable;
    return *table;
}

class CreatorFactory : public IClassFactory {
public:
    explicit CreatorFactory(FilterCreator create) : m_create(std::move(create)) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        CheckPointer(ppv, E_POINTER);
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
            *ppv = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }
    STDMETHODIMP_(ULONG) Release() override {
        LONG n = InterlockedDecrement(&m_refs);
        if (n == 0) delete this;
        return static_cast<ULONG>(n);
    }
    STDMETHODIMP CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) override {
        CheckPointer(ppv, E_POINTER);
        *ppv = nullptr;
        if (pUnkOuter && !IsEqualIID(riid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
        return m_create(pUnkOuter, riid, ppv);
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }

private:
    virtual ~CreatorFactory() = default;
    FilterCreator m_create;
    LONG m_refs = 1;
};

HRESULT ProvideBuiltinFilter(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    FilterCreator create;
    {
        BuiltinTable& t = Table();
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = t.filters.find(rclsid);
        if (it == t.filters.end()) return CLASS_E_CLASSNOTAVAILABLE;
        create = it->second.create;
    }
    auto* factory = new CreatorFactory(std::move(create));
    HRESULT hr = factory->QueryInterface(riid, ppv);
    factory->Release();
    return hr;
}

}  // namespace

HRESULT RegisterBuiltinFilter(const AMOVIESETUP_FILTER* setup, FilterCreator create, const CLSID* category) {
    if (!setup || !setup->clsID || !create) return E_POINTER;
    REGFILTER2 rf2{};
    rf2.dwVersion = 1;
    rf2.dwMerit = setup->dwMerit;
    rf2.cPins = setup->nPins;
    rf2.rgPins = setup->lpPin;
    BuiltinFilter filter;
    filter.entry.clsid = *setup->clsID;
    filter.entry.name = setup->strName ? setup->strName : u"";
    filter.entry.merit = setup->dwMerit;
    filter.entry.pins = detail::PinsFromSetup(rf2);
    filter.category = category ? *category : CLSID_LegacyAmFilterCategory;
    filter.create = std::move(create);
    {
        BuiltinTable& t = Table();
        std::lock_guard<std::mutex> guard(t.lock);
        t.filters[*setup->clsID] = std::move(filter);
    }
    com::RegisterBuiltinClass(*setup->clsID, &ProvideBuiltinFilter);
    return S_OK;
}

namespace detail {

std::vector<RegisteredFilter> BuiltinFilterEntries(REFCLSID category) {
    std::vector<RegisteredFilter> result;
    BuiltinTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    for (const auto& f : t.filters)
        if (IsEqualGUID(f.second.category, category)) result.push_back(f.second.entry);
    return result;
}

}  // namespace detail

}  // namespace dshow

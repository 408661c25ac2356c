// The system device enumerator: categories filled by run-time providers and by the
// mapper's registry entries, listed as device monikers.
#include <map>
#include <mutex>
#include "dshow/streams.h"
#include "win32/text.h"
#include "dshow/graph.h"
#include "mapper_store.h"

namespace dshow {

namespace {

struct Provider {
    CLSID category;
    DeviceProvider provider;
};

// Providers are keyed by cookie, the first being 1, and are therefore called in ascending cookie
// order. The lock covers both the map and the next cookie.
struct ProviderTable {
    std::mutex lock;
    std::map<DWORD, Provider> providers;
    DWORD next = 1;
};

// Made on first use and never deleted, so providers can register during static initialisation and
// unregister during process exit.
ProviderTable& Providers() {
    static ProviderTable* table = new ProviderTable;
    return *table;
}

// Stands for one device and carries its own copy of the entry. Binding to storage describes the
// device without creating it; binding to an object creates the filter.
class DeviceMoniker : public com::MonikerBase {
public:
    DeviceMoniker(REFCLSID category, DeviceEntry entry) : m_category(category), m_entry(std::move(entry)) {}

    STDMETHODIMP BindToObject(IBindCtx*, IMoniker*, REFIID riid, void** ppv) override {
        CheckPointer(ppv, E_POINTER);
        *ppv = nullptr;
        // An entry with its own creator does not need a registered class; the class id is used
        // only when there is none.
        if (m_entry.create) return m_entry.create(riid, ppv);
        return CoCreateInstance(m_entry.clsid, nullptr, CLSCTX_INPROC_SERVER, riid, ppv);
    }

    STDMETHODIMP BindToStorage(IBindCtx*, IMoniker*, REFIID riid, void** ppv) override {
        CheckPointer(ppv, E_POINTER);
        *ppv = nullptr;
        // The property bag is the only storage form on offer.
        if (!IsEqualIID(riid, IID_IPropertyBag)) return E_NOINTERFACE;
        IPropertyBag* bag = nullptr;
        // Each call fills a new bag from m_entry, so a caller that changes its bag affects neither
        // the moniker nor later calls.
        HRESULT hr = com::CreateMemoryPropertyBag(&bag);
        if (FAILED(hr)) return hr;
        auto writeText = [&](const char16_t* name, const std::u16string& value) {
            VARIANT v;
            VariantInit(&v);
            v.vt = VT_BSTR;
            v.bstrVal = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
            bag->Write(name, &v);
            // The string was allocated here and Write does not take ownership of it, so it must be
            // freed here. The integer variants further down hold no memory and need no clearing.
            VariantClear(&v);
        };
        writeText(u"FriendlyName", m_entry.friendlyName);
        writeText(u"CLSID", win32::Utf8ToWide(com::GuidToString(m_entry.clsid)));
        // The property is left out for an empty path, so reading it fails and does not yield an
        // empty string.
        if (!m_entry.devicePath.empty()) writeText(u"DevicePath", m_entry.devicePath);
        for (const auto& number : m_entry.numbers) {
            VARIANT v;
            VariantInit(&v);
            v.vt = VT_I4;
            v.lVal = number.second;
            bag->Write(number.first.c_str(), &v);
        }
        *ppv = bag;
        return S_OK;
    }

protected:
    CLSID MonikerClass() const override { return CLSID_CDeviceMoniker; }
    // A path alone identifies a device: the path cam0 gives @device:pnp:cam0. Without a path the
    // name is made of the category, the class id and the friendly name, joined by backslashes
    // after @device:sw:.
    std::u16string DisplayName() const override {
        std::u16string text = u"@device:";
        if (!m_entry.devicePath.empty()) return text + u"pnp:" + m_entry.devicePath;
        return text + u"sw:" + win32::Utf8ToWide(com::GuidToString(m_category)) + u"\\" +
               win32::Utf8ToWide(com::GuidToString(m_entry.clsid)) + u"\\" + m_entry.friendlyName;
    }

private:
    CLSID m_category;
    DeviceEntry m_entry;
};

class SystemDeviceEnum : public CUnknown, public ICreateDevEnum {
public:
    explicit SystemDeviceEnum(LPUNKNOWN pUnk) : CUnknown(TEXT("System device enumerator"), pUnk) {}
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (IsEqualIID(riid, IID_ICreateDevEnum)) return GetInterface(static_cast<ICreateDevEnum*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }

    // Collects entries from the providers of the category and then from the mapper, turns each
    // into a moniker and wraps them in an enumerator. The list is a snapshot, so devices that
    // appear later need a new call.
    STDMETHODIMP CreateClassEnumerator(REFCLSID clsidDeviceClass, IEnumMoniker** ppEnumMoniker,
                                       DWORD dwFlags) override {
        CheckPointer(ppEnumMoniker, E_POINTER);
        *ppEnumMoniker = nullptr;
        std::vector<DeviceEntry> entries;
        std::vector<DeviceProvider> providers;
        {
            ProviderTable& t = Providers();
            std::lock_guard<std::mutex> guard(t.lock);
            // Only copied under the lock and called after it is released, so a provider may itself
            // register or unregister without blocking on the mutex. A copy already taken can still
            // run after its cookie is unregistered.
            for (auto& p : t.providers)
                if (IsEqualGUID(p.second.category, clsidDeviceClass)) providers.push_back(p.second.provider);
        }
        for (auto& provider : providers) provider(entries);
        // Filters registered under the category in the registry come after the devices.
        for (const detail::RegisteredFilter& f : detail::ReadFilterEntries(clsidDeviceClass)) {
            // The flag applies to registered filters only, not to provider devices. A merit equal
            // to MERIT_DO_NOT_USE is dropped too; the first value above it is kept.
            if ((dwFlags & CDEF_MERIT_ABOVE_DO_NOT_USE) && f.merit <= MERIT_DO_NOT_USE) continue;
            DeviceEntry entry;
            entry.friendlyName = f.name;
            entry.clsid = f.clsid;
            entries.push_back(std::move(entry));
        }
        // An empty category is S_FALSE with no enumerator, as callers test for.
        if (entries.empty()) return S_FALSE;
        std::vector<IMoniker*> monikers;
        for (const DeviceEntry& e : entries) {
            IMoniker* m = nullptr;
            if (SUCCEEDED(CreateDeviceMoniker(clsidDeviceClass, e, &m))) monikers.push_back(m);
        }
        HRESULT hr = com::CreateMonikerEnumerator(monikers.data(), static_cast<ULONG>(monikers.size()), ppEnumMoniker);
        // Drops the references from creation, whether or not the enumerator could be made.
        for (IMoniker* m : monikers) m->Release();
        return hr;
    }
};

}  // namespace

// The returned cookie is the only handle for removing the provider. Several providers can serve
// the same category, and their entries are then listed together.
DWORD RegisterDeviceProvider(REFCLSID category, DeviceProvider provider) {
    ProviderTable& t = Providers();
    std::lock_guard<std::mutex> guard(t.lock);
    DWORD cookie = t.next++;
    t.providers[cookie] = Provider{category, std::move(provider)};
    return cookie;
}

// A cookie that is unknown or already removed has no effect.
void UnregisterDeviceProvider(DWORD cookie) {
    ProviderTable& t = Providers();
    std::lock_guard<std::mutex> guard(t.lock);
    t.providers.erase(cookie);
}

// The moniker keeps a copy, so the caller's entry need not outlive the call.
HRESULT CreateDeviceMoniker(REFCLSID category, const DeviceEntry& entry, IMoniker** moniker) {
    CheckPointer(moniker, E_POINTER);
    *moniker = new DeviceMoniker(category, entry);
    return S_OK;
}

namespace detail {
HRESULT CreateSystemDeviceEnum(LPUNKNOWN pUnkOuter, REFIID riid, void** ppv) {
    CheckPointer(ppv, E_POINTER);
    auto* object = new SystemDeviceEnum(pUnkOuter);
    // Holds the object during the query, so that a refused interface destroys it at the release
    // below.
    object->NonDelegatingAddRef();
    HRESULT hr = object->NonDelegatingQueryInterface(riid, ppv);
    object->NonDelegatingRelease();
    return hr;
}
}  // namespace detail

}  // namespace dshow

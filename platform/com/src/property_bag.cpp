// A property bag in memory, and an enumerator over a fixed list of monikers.
#include <map>
#include <mutex>
#include <vector>
#include "com/com.h"
#include "unknown_impl.h"

namespace {

// Provides two in-memory COM objects: a property bag that keeps named VARIANTs, and an enumerator
// over a list of monikers fixed at construction. Both own what they hold: the bag stores its own
// copy of a written value, and the enumerator takes a reference to each moniker. Each object has
// its own mutex, guarding the bag's map or the enumerator's position. The two Create functions at
// the end hand the objects out as interface pointers.
class MemoryPropertyBag : public com::detail::RefCounted<IPropertyBag> {
public:
    ~MemoryPropertyBag() override {
        // VARIANT has no destructor, so strings and interface pointers must be released by hand
        // before the map goes.
        for (auto& entry : values_) VariantClear(&entry.second);
    }
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPropertyBag)) {
            *ppv = static_cast<IPropertyBag*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP Read(LPCOLESTR name, VARIANT* var, IErrorLog*) override {
        if (!name || !var) return E_POINTER;
        std::lock_guard<std::mutex> guard(lock_);
        auto it = values_.find(name);
        if (it == values_.end()) return E_INVALIDARG;
        // vt is an input: VT_EMPTY takes the value as stored, another type asks for conversion.
        // The caller must set it before the call.
        VARTYPE wanted = var->vt;
        if (wanted == VT_EMPTY || wanted == it->second.vt) {
            // VariantCopy clears its destination first; resetting var keeps it from freeing a
            // pointer the caller never set.
            VariantInit(var);
            return VariantCopy(var, &it->second);
        }
        VARIANT converted;
        VariantInit(&converted);
        // Converts into a local, so a failed conversion leaves var untouched.
        HRESULT hr = VariantChangeType(&converted, &it->second, 0, wanted);
        if (FAILED(hr)) return hr;
        *var = converted;
        return S_OK;
    }
    STDMETHODIMP Write(LPCOLESTR name, VARIANT* var) override {
        if (!name || !var) return E_POINTER;
        // The copy is made before the lookup, so a failed VariantCopy leaves the old entry in
        // place.
        VARIANT copy;
        VariantInit(&copy);
        HRESULT hr = VariantCopy(&copy, var);
        if (FAILED(hr)) return hr;
        std::lock_guard<std::mutex> guard(lock_);
        auto it = values_.find(name);
        if (it != values_.end()) {
            VariantClear(&it->second);
            // A plain structure copy hands ownership to the map, which is why the local is not
            // cleared afterwards.
            it->second = copy;
        } else {
            values_.emplace(name, copy);
        }
        return S_OK;
    }

private:
    std::mutex lock_;
    std::map<std::u16string, VARIANT> values_;
};

class MonikerEnumerator : public com::detail::RefCounted<IEnumMoniker> {
public:
    MonikerEnumerator(IMoniker* const* monikers, ULONG count, ULONG pos = 0) : pos_(pos) {
        for (ULONG i = 0; i < count; ++i) {
            monikers[i]->AddRef();
            items_.push_back(monikers[i]);
        }
    }
    ~MonikerEnumerator() override {
        for (IMoniker* m : items_) m->Release();
    }
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IEnumMoniker)) {
            *ppv = static_cast<IEnumMoniker*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP Next(ULONG celt, IMoniker** rgelt, ULONG* fetched) override {
        // Without fetched, a caller asking for more than one could not tell how many came back.
        if (!rgelt || (celt > 1 && !fetched)) return E_POINTER;
        ULONG n = 0;
        std::lock_guard<std::mutex> guard(lock_);
        while (n < celt && pos_ < items_.size()) {
            rgelt[n] = items_[pos_++];
            rgelt[n]->AddRef();
            ++n;
        }
        if (fetched) *fetched = n;
        return n == celt ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG celt) override {
        std::lock_guard<std::mutex> guard(lock_);
        ULONG left = static_cast<ULONG>(items_.size()) - pos_;
        // Clamping to what is left keeps pos_ within the list: with five items and pos_ at 3,
        // Skip(4) moves by 2 to 5 and returns S_FALSE.
        ULONG step = celt < left ? celt : left;
        pos_ += step;
        return step == celt ? S_OK : S_FALSE;
    }
    STDMETHODIMP Reset() override {
        std::lock_guard<std::mutex> guard(lock_);
        pos_ = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnumMoniker** ppenum) override {
        if (!ppenum) return E_POINTER;
        // The clone starts at the current position, takes its own references and then moves
        // independently.
        std::lock_guard<std::mutex> guard(lock_);
        *ppenum = new MonikerEnumerator(items_.data(), static_cast<ULONG>(items_.size()), pos_);
        return S_OK;
    }

private:
    std::mutex lock_;
    std::vector<IMoniker*> items_;
    ULONG pos_;
};

}  // namespace

namespace com {

HRESULT CreateMemoryPropertyBag(IPropertyBag** bag) {
    if (!bag) return E_POINTER;
    *bag = new MemoryPropertyBag;
    return S_OK;
}

HRESULT CreateMonikerEnumerator(IMoniker* const* monikers, ULONG count, IEnumMoniker** ppenum) {
    // A null list is accepted when count is 0, which gives an empty enumerator.
    if (!ppenum || (count && !monikers)) return E_POINTER;
    *ppenum = new MonikerEnumerator(monikers, count);
    return S_OK;
}

}  // namespace com

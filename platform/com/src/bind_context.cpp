// Bind contexts: the objects bound during one binding and named parameters.
#include <map>
#include <mutex>
#include <vector>
#include "com/com.h"
#include "unknown_impl.h"

namespace {

// Holds one counted reference for each pointer in bound_ and params_, taken on registration and
// given back on revocation, replacement or destruction. lock_ guards both containers.
class BindContext : public com::detail::RefCounted<IBindCtx> {
public:
    ~BindContext() override {
        ReleaseBoundObjects();
        for (auto& entry : params_) entry.second->Release();
    }
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IBindCtx)) {
            *ppv = static_cast<IBindCtx*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP RegisterObjectBound(IUnknown* punk) override {
        if (!punk) return E_INVALIDARG;
        std::lock_guard<std::mutex> guard(lock_);
        punk->AddRef();
        bound_.push_back(punk);
        return S_OK;
    }
    STDMETHODIMP RevokeObjectBound(IUnknown* punk) override {
        std::lock_guard<std::mutex> guard(lock_);
        // Pointers are compared as they stand and only the first match goes: an object registered
        // twice has two entries and needs two revokes.
        for (auto it = bound_.begin(); it != bound_.end(); ++it) {
            if (*it == punk) {
                (*it)->Release();
                bound_.erase(it);
                return S_OK;
            }
        }
        return MK_E_NOTBOUND;
    }
    STDMETHODIMP ReleaseBoundObjects() override {
        // The list is swapped out under the lock and released after it, so an object whose Release
        // calls back into this context does not block on lock_, which is not recursive.
        std::vector<IUnknown*> objects;
        {
            std::lock_guard<std::mutex> guard(lock_);
            objects.swap(bound_);
        }
        for (IUnknown* p : objects) p->Release();
        return S_OK;
    }
    STDMETHODIMP SetBindOptions(BIND_OPTS* opts) override {
        if (!opts) return E_INVALIDARG;
        options_ = *opts;
        options_.cbStruct = sizeof(BIND_OPTS);
        return S_OK;
    }
    STDMETHODIMP GetBindOptions(BIND_OPTS* opts) override {
        if (!opts) return E_INVALIDARG;
        // The stored cbStruct is the full size, so the caller's own value is saved here and put
        // back after the copy.
        DWORD size = opts->cbStruct;
        *opts = options_;
        opts->cbStruct = size;
        return S_OK;
    }
    STDMETHODIMP GetRunningObjectTable(IRunningObjectTable** pprot) override {
        return ::GetRunningObjectTable(0, pprot);
    }
    STDMETHODIMP RegisterObjectParam(LPOLESTR key, IUnknown* punk) override {
        if (!key || !punk) return E_INVALIDARG;
        std::lock_guard<std::mutex> guard(lock_);
        // The new reference is taken before the old one is released. Registering the same pointer
        // again under its key takes this context's share from 1 to 2 and back to 1; the reverse
        // order could destroy the object in between.
        punk->AddRef();
        auto it = params_.find(key);
        if (it != params_.end()) {
            it->second->Release();
            it->second = punk;
        } else {
            params_[key] = punk;
        }
        return S_OK;
    }
    STDMETHODIMP GetObjectParam(LPOLESTR key, IUnknown** ppunk) override {
        if (!key || !ppunk) return E_INVALIDARG;
        std::lock_guard<std::mutex> guard(lock_);
        auto it = params_.find(key);
        *ppunk = nullptr;
        // An unknown key fails with the caller's pointer already cleared; a found object is
        // returned with a reference for the caller to release.
        if (it == params_.end()) return E_FAIL;
        *ppunk = it->second;
        (*ppunk)->AddRef();
        return S_OK;
    }
    STDMETHODIMP EnumObjectParam(IEnumString** ppenum) override {
        if (ppenum) *ppenum = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP RevokeObjectParam(LPOLESTR key) override {
        if (!key) return E_INVALIDARG;
        std::lock_guard<std::mutex> guard(lock_);
        auto it = params_.find(key);
        if (it == params_.end()) return E_FAIL;
        it->second->Release();
        params_.erase(it);
        return S_OK;
    }

private:
    std::mutex lock_;
    std::vector<IUnknown*> bound_;
    // Keys are copies of the caller's strings and match exactly, so case counts.
    std::map<std::u16string, IUnknown*> params_;
    BIND_OPTS options_{sizeof(BIND_OPTS), 0, STGM_READWRITE, 0};
};

}  // namespace

// The reserved first argument is ignored, whatever its value.
extern "C" HRESULT CreateBindCtx(DWORD, LPBC* ppbc) {
    if (!ppbc) return E_INVALIDARG;
    *ppbc = new BindContext;
    return S_OK;
}

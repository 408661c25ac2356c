// The running object table of this process.
#include <map>
#include <mutex>
#include <vector>
#include "com/com.h"
#include "unknown_impl.h"

namespace {

// Keeps the process's table of running objects, each registered under a moniker and known by a
// cookie. Lookups by name go through Find, which compares monikers and yields a cookie, and the
// caller then looks that cookie up under the lock. Register takes a reference to both object and
// moniker, and Revoke gives both back. The mutex is not recursive, so moniker comparisons and the
// releases in Revoke run outside it.
class RunningObjectTable : public IRunningObjectTable {
public:
    // The table lives as long as the process; references only keep callers honest.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IRunningObjectTable)) {
            *ppv = static_cast<IRunningObjectTable*>(this);
            // No AddRef is needed here, as the counts are constants and the table is never
            // deleted.
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP Register(DWORD, IUnknown* object, IMoniker* name, DWORD* cookie) override {
        if (!object || !name || !cookie) return E_INVALIDARG;
        // Has to come before the guard, because Find locks the same mutex.
        bool already = Find(name) != 0;
        std::lock_guard<std::mutex> guard(lock_);
        object->AddRef();
        name->AddRef();
        // A duplicate name still gets its own entry and cookie. With equal names under 1 and 2,
        // Find yields 1 until that is revoked, then 2.
        DWORD id = next_++;
        entries_[id] = Entry{object, name, FILETIME{0, 0}};
        *cookie = id;
        return already ? MK_S_MONIKERALREADYREGISTERED : S_OK;
    }
    STDMETHODIMP Revoke(DWORD cookie) override {
        Entry entry;
        {
            std::lock_guard<std::mutex> guard(lock_);
            auto it = entries_.find(cookie);
            if (it == entries_.end()) return E_INVALIDARG;
            entry = it->second;
            entries_.erase(it);
        }
        // Released after the guard is gone, since a destructor may call back into the table.
        entry.object->Release();
        entry.name->Release();
        return S_OK;
    }
    STDMETHODIMP IsRunning(IMoniker* name) override {
        if (!name) return E_INVALIDARG;
        return Find(name) ? S_OK : S_FALSE;
    }
    STDMETHODIMP GetObject(IMoniker* name, IUnknown** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (!name) return E_INVALIDARG;
        DWORD id = Find(name);
        std::lock_guard<std::mutex> guard(lock_);
        // Find's 0 matches no entry, as cookies start at 1. The lookup also fails if the entry was
        // revoked between Find and the lock.
        auto it = entries_.find(id);
        if (it == entries_.end()) return MK_E_UNAVAILABLE;
        *object = it->second.object;
        (*object)->AddRef();
        return S_OK;
    }
    STDMETHODIMP NoteChangeTime(DWORD cookie, FILETIME* time) override {
        if (!time) return E_INVALIDARG;
        std::lock_guard<std::mutex> guard(lock_);
        auto it = entries_.find(cookie);
        if (it == entries_.end()) return E_INVALIDARG;
        it->second.changed = *time;
        return S_OK;
    }
    STDMETHODIMP GetTimeOfLastChange(IMoniker* name, FILETIME* time) override {
        if (!name || !time) return E_INVALIDARG;
        DWORD id = Find(name);
        std::lock_guard<std::mutex> guard(lock_);
        auto it = entries_.find(id);
        // An entry that has had no NoteChangeTime call reports the zero time set by Register.
        if (it == entries_.end()) return MK_E_UNAVAILABLE;
        *time = it->second.changed;
        return S_OK;
    }
    STDMETHODIMP EnumRunning(IEnumMoniker** ppenum) override {
        if (!ppenum) return E_POINTER;
        std::vector<IMoniker*> names;
        {
            std::lock_guard<std::mutex> guard(lock_);
            for (auto& e : entries_) {
                // The extra reference keeps a moniker alive if its entry is revoked before the
                // enumerator has taken its own.
                e.second.name->AddRef();
                names.push_back(e.second.name);
            }
        }
        // The enumerator is a snapshot: later registrations and revocations do not show in it.
        HRESULT hr = com::CreateMonikerEnumerator(names.data(), static_cast<ULONG>(names.size()), ppenum);
        for (IMoniker* m : names) m->Release();
        return hr;
    }

private:
    struct Entry {
        IUnknown* object = nullptr;
        IMoniker* name = nullptr;
        FILETIME changed{0, 0};
    };
    // The cookie of the first entry whose moniker equals name, or 0. The monikers are
    // compared outside the lock, since IsEqual may call back into other objects.
    DWORD Find(IMoniker* name) {
        std::vector<std::pair<DWORD, IMoniker*>> candidates;
        {
            std::lock_guard<std::mutex> guard(lock_);
            for (auto& e : entries_) {
                // Keeps the moniker alive while it is compared without the lock.
                e.second.name->AddRef();
                candidates.emplace_back(e.first, e.second.name);
            }
        }
        DWORD found = 0;
        for (auto& c : candidates) {
            // After a match the loop goes on only to release the remaining references.
            if (!found && name->IsEqual(c.second) == S_OK) found = c.first;
            c.second->Release();
        }
        return found;
    }

    std::mutex lock_;
    std::map<DWORD, Entry> entries_;
    DWORD next_ = 1;
};

}  // namespace

extern "C" HRESULT GetRunningObjectTable(DWORD, LPRUNNINGOBJECTTABLE* pprot) {
    if (!pprot) return E_INVALIDARG;
    // Created once, on the first call with a valid pointer; the language makes this initialisation
    // thread-safe.
    static RunningObjectTable* table = new RunningObjectTable;
    *pprot = table;
    return S_OK;
}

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

// The table is made on the first call, so filters can register while static objects are still
// being built, in whatever order that happens. It is never deleted and therefore stays usable
// during process exit.
BuiltinTable& Table() {
    static BuiltinTable* table = new BuiltinTable;
    return *table;
}

HRESULT ProvideBuiltinFilter(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    FilterCreator create;
    {
        BuiltinTable& t = Table();
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = t.filters.find(rclsid);
        if (it == t.filters.end()) return CLASS_E_CLASSNOTAVAILABLE;
        // The creator is copied out so that the factory can be made after the lock is given up.
        // The mutex is not recursive, and code reached from there may come back to this table.
        create = it->second.create;
    }
    return com::GetCreatorClassFactory(std::move(create), riid, ppv);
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
        // The class id is the key, so registering an id again replaces the earlier entry, category
        // included, and does not add a second one.
        t.filters[*setup->clsID] = std::move(filter);
    }
    // This follows the insertion because ProvideBuiltinFilter answers CLASS_E_CLASSNOTAVAILABLE
    // for an id that is not yet in the table.
    com::RegisterBuiltinClass(*setup->clsID, &ProvideBuiltinFilter);
    return S_OK;
}

namespace detail {

// Matches the category exactly and returns copies, which the caller can use after the lock is
// gone. An unknown category gives an empty list.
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

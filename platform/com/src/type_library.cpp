// The registry entries of a type library and the interfaces it describes.
#include <cstdio>
#include "com/com.h"
#include "registry_access.h"

namespace com {

// Writes and removes the registry keys of one type library version and its interfaces. A TypeLib
// key is found by library id and version in hex, so version 1.10 becomes "1.a"; VersionText makes
// that text for both directions, which must agree or removal would miss the key. The writes and
// deletes are chained on an ok flag, so the first failure ends the work with
// TYPE_E_REGISTRYACCESS.
static std::string VersionText(const TypeLibRegistration& r) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%x.%x", r.majorVersion, r.minorVersion);
    return buf;
}

HRESULT RegisterTypeLibEntries(const TypeLibRegistration& r) {
    if (!r.path || !*r.path) return E_INVALIDARG;
    std::string libid = GuidToString(r.libid);
    std::string version = VersionText(r);
    std::string key = "TypeLib\\" + libid + "\\" + version;
    char lcid[16];
    std::snprintf(lcid, sizeof lcid, "%x", r.lcid);
    std::string helpDir = r.helpDir ? r.helpDir : "";
    // A null helpDir means the library's own directory, "/opt/x" for "/opt/x/a.tlb"; an empty one
    // is written as it stands.
    if (!r.helpDir) {
        std::string path(r.path);
        size_t slash = path.find_last_of('/');
        helpDir = slash == std::string::npos ? std::string() : path.substr(0, slash);
    }
    char flags[16];
    std::snprintf(flags, sizeof flags, "%x", r.flags);
    bool ok = detail::WriteClassesString(key, nullptr, r.name ? r.name : "") &&
              detail::WriteClassesString(key + "\\" + lcid + "\\win32", nullptr, r.path) &&
              detail::WriteClassesString(key + "\\FLAGS", nullptr, flags) &&
              detail::WriteClassesString(key + "\\HELPDIR", nullptr, helpDir);
    for (UINT i = 0; ok && i < r.interfaceCount; ++i) {
        const TypeLibInterface& itf = r.interfaces[i];
        std::string ikey = "Interface\\" + GuidToString(*itf.iid);
        std::string proxy = GuidToString(CLSID_PSOAInterface);
        // The TypeLib value and its Version lead from the interface back to the library key
        // written above.
        ok = detail::WriteClassesString(ikey, nullptr, itf.name ? itf.name : "") &&
             detail::WriteClassesString(ikey + "\\ProxyStubClsid", nullptr, proxy) &&
             detail::WriteClassesString(ikey + "\\ProxyStubClsid32", nullptr, proxy) &&
             detail::WriteClassesString(ikey + "\\TypeLib", nullptr, libid) &&
             detail::WriteClassesString(ikey + "\\TypeLib", "Version", version);
    }
    return ok ? S_OK : TYPE_E_REGISTRYACCESS;
}

HRESULT UnregisterTypeLibEntries(const TypeLibRegistration& r) {
    std::string libKey = "TypeLib\\" + GuidToString(r.libid);
    bool ok = detail::DeleteClassesTree(libKey + "\\" + VersionText(r));
    // The key shared by the library's versions goes only when nothing is left below it.
    if (ok && detail::ClassesSubkeys(libKey).empty()) ok = detail::DeleteClassesTree(libKey);
    for (UINT i = 0; ok && i < r.interfaceCount; ++i)
        ok = detail::DeleteClassesTree("Interface\\" + GuidToString(*r.interfaces[i].iid));
    return ok ? S_OK : TYPE_E_REGISTRYACCESS;
}

}  // namespace com

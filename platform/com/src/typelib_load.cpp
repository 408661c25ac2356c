// Loading type libraries from description files and module resources, and their
// registry entries.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "com/com.h"
#include "com/typeinfo.h"
#include "registry_access.h"
#include "win32/module.h"
#include "win32/resource.h"
#include "win32/text.h"

namespace com {

namespace {

// Descriptions are small; anything larger is not one.
constexpr size_t kMaxDescriptionBytes = 16u << 20;

// tail must be lower case, since just the characters of s are lowered: "A.DLL" ends with ".dll".
bool EndsWithNoCase(const std::string& s, const char* tail) {
    size_t n = std::strlen(tail);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != tail[i]) return false;
    return true;
}

bool IsModulePath(const std::string& path) {
    return EndsWithNoCase(path, ".so") || EndsWithNoCase(path, ".dll") || EndsWithNoCase(path, ".ocx");
}

// The last step of both loaders: the text is parsed into a description, and the library object is
// built from that.
HRESULT LoadFromText(const char* text, size_t size, ITypeLib** library) {
    TypeLibDescription d;
    HRESULT hr = ParseTypeLibText(text, size, &d);
    if (FAILED(hr)) return hr;
    return CreateTypeLibFromDescription(d, library);
}

HRESULT LoadFromModule(const std::string& path, ITypeLib** library) {
    HMODULE module = LoadLibraryA(path.c_str());
    if (!module) return TYPE_E_CANTLOADLIBRARY;
    // Resource 1 of type TYPELIB holds the same description text that a file would.
    HRSRC res = FindResourceA(module, MAKEINTRESOURCE(1), "TYPELIB");
    // A miss at one step carries a null down to the single check on bytes.
    HGLOBAL data = res ? LoadResource(module, res) : nullptr;
    const void* bytes = data ? LockResource(data) : nullptr;
    // The module stays loaded: modules are kept for the life of the process.
    if (!bytes) return TYPE_E_CANTLOADLIBRARY;
    return LoadFromText(static_cast<const char*>(bytes), SizeofResource(module, res), library);
}

HRESULT LoadFromFile(const std::string& path, ITypeLib** library) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return TYPE_E_CANTLOADLIBRARY;
    std::string text;
    char chunk[4096];
    // The last read may come up short and fail, yet gcount still tells what arrived: 5000 bytes
    // come as 4096 and then 904. The next read gets nothing and ends the loop.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        text.append(chunk, static_cast<size_t>(in.gcount()));
        if (text.size() > kMaxDescriptionBytes) return TYPE_E_INVDATAREAD;
    }
    return LoadFromText(text.data(), text.size(), library);
}

// Must give the same text as VersionText, which names the key on registration: hex without
// padding.
std::string VersionKey(WORD major, WORD minor) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%x.%x", major, minor);
    return buf;
}

// The registered version with this major number and the highest minor number not
// below `minor`, or "" when there is none.
std::string FindVersion(const std::string& libKey, WORD major, WORD minor) {
    std::string exact = VersionKey(major, minor);
    std::string best;
    unsigned long bestMinor = 0;
    for (const std::string& v : detail::ClassesSubkeys(libKey)) {
        // An exact match wins outright, even over higher minor numbers.
        if (v == exact) return v;
        unsigned int a = 0, b = 0;
        char tail = 0;
        // The %c catches trailing text: "1.2x" converts three items and is skipped.
        if (std::sscanf(v.c_str(), "%x.%x%c", &a, &b, &tail) != 2) continue;
        // Asked for 1.2 with 1.1, 1.3 and 1.a present, this settles on 1.a, as 0xa is above 3.
        // best.empty() lets the first match in even when its minor number is 0.
        if (a == major && b >= minor && (best.empty() || b > bestMinor)) {
            best = v;
            bestMinor = b;
        }
    }
    return best;
}

// Finds the version key, then tries its locale subkeys in order of preference and returns the
// first non-empty win32 path; an empty result means not registered.
std::string RegisteredPath(REFGUID libid, WORD major, WORD minor, LCID lcid) {
    std::string libKey = "TypeLib\\" + GuidToString(libid);
    std::string version = FindVersion(libKey, major, minor);
    if (version.empty()) return {};
    std::vector<std::string> keys;
    // The locale asked for, its primary language (0x409 & 0x3FF is 9), neutral, then English.
    const LCID tries[] = {lcid, static_cast<LCID>(lcid & 0x3FF), 0, 9};
    for (LCID l : tries) {
        char key[16];
        std::snprintf(key, sizeof key, "%x", l);
        keys.push_back(key);
    }
    // Else the library's own locale, whichever it is.
    for (const std::string& sub : detail::ClassesSubkeys(libKey + "\\" + version))
        if (sub.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos) keys.push_back(sub);
    // FLAGS and HELPDIR did not get into the list, as their names hold letters beyond the hex
    // digits.
    for (const std::string& key : keys) {
        std::string path;
        if (detail::ReadClassesString(libKey + "\\" + version + "\\" + key + "\\win32", nullptr, &path) &&
            !path.empty())
            return path;
    }
    return {};
}

std::string Narrow(LPCOLESTR text) { return text ? win32::WideToUtf8(text) : std::string(); }

// What the registry entries of a library are made from.
struct Entries {
    TLIBATTR attr{};
    std::string name;
    // iids and names run in parallel: index i in both is the same interface.
    std::vector<GUID> iids;
    std::vector<std::string> names;
};

HRESULT ReadEntries(ITypeLib* lib, Entries* e) {
    TLIBATTR* attr = nullptr;
    HRESULT hr = lib->GetLibAttr(&attr);
    if (FAILED(hr)) return hr;
    // Copied before the release below, after which attr must not be used.
    e->attr = *attr;
    lib->ReleaseTLibAttr(attr);
    BSTR doc = nullptr;
    if (SUCCEEDED(lib->GetDocumentation(-1, nullptr, &doc, nullptr, nullptr))) {
        e->name = Narrow(doc);
        SysFreeString(doc);
    }
    for (UINT i = 0; i < lib->GetTypeInfoCount(); ++i) {
        TYPEKIND kind;
        // Other kinds, such as enums and records, get no Interface key.
        if (FAILED(lib->GetTypeInfoType(i, &kind)) || (kind != TKIND_DISPATCH && kind != TKIND_INTERFACE)) continue;
        ComPtr<ITypeInfo> info;
        if (FAILED(lib->GetTypeInfo(i, &info))) continue;
        TYPEATTR* ta = nullptr;
        if (FAILED(info->GetTypeAttr(&ta))) continue;
        e->iids.push_back(ta->guid);
        info->ReleaseTypeAttr(ta);
        // Starts null, so that without a name an empty string is pushed and the two vectors keep
        // equal length.
        BSTR name = nullptr;
        lib->GetDocumentation(static_cast<INT>(i), &name, nullptr, nullptr, nullptr);
        e->names.push_back(Narrow(name));
        SysFreeString(name);
    }
    return S_OK;
}

// The result borrows its strings and GUIDs from e, path, helpDir and itfs, so these must outlive
// it and stay unchanged.
TypeLibRegistration MakeRegistration(const Entries& e, const std::string& path, const char* helpDir,
                                     std::vector<TypeLibInterface>* itfs) {
    for (size_t i = 0; i < e.iids.size(); ++i) itfs->push_back({&e.iids[i], e.names[i].c_str()});
    TypeLibRegistration r{e.attr.guid, e.attr.wMajorVerNum, e.attr.wMinorVerNum,
                          e.attr.lcid, e.name.c_str(),      path.c_str(),
                          helpDir,     itfs->data(),        static_cast<UINT>(itfs->size())};
    r.flags = e.attr.wLibFlags;
    return r;
}

}  // namespace

}  // namespace com

using namespace com;

extern "C" HRESULT LoadTypeLib(LPCOLESTR szFile, ITypeLib** pptlib) {
    if (!pptlib) return E_POINTER;
    *pptlib = nullptr;
    if (!szFile || !*szFile) return E_INVALIDARG;
    std::string path = Narrow(szFile);
    return IsModulePath(path) ? LoadFromModule(path, pptlib) : LoadFromFile(path, pptlib);
}

// Turns a registered id into a path and leaves the loading to LoadTypeLib.
extern "C" HRESULT LoadRegTypeLib(REFGUID rguid, WORD wVerMajor, WORD wVerMinor, LCID lcid, ITypeLib** pptlib) {
    if (!pptlib) return E_POINTER;
    *pptlib = nullptr;
    std::string path = RegisteredPath(rguid, wVerMajor, wVerMinor, lcid);
    if (path.empty()) return TYPE_E_LIBNOTREGISTERED;
    std::u16string wide = win32::Utf8ToWide(path);
    return LoadTypeLib(wide.c_str(), pptlib);
}

extern "C" HRESULT RegisterTypeLib(ITypeLib* ptlib, LPCOLESTR szFullPath, LPCOLESTR szHelpDir) {
    if (!ptlib || !szFullPath) return E_INVALIDARG;
    Entries e;
    HRESULT hr = ReadEntries(ptlib, &e);
    if (FAILED(hr)) return hr;
    std::string path = Narrow(szFullPath);
    std::string helpDir = Narrow(szHelpDir);
    std::vector<TypeLibInterface> itfs;
    // A null szHelpDir is passed on as null, not as the empty string Narrow made of it, so that
    // RegisterTypeLibEntries derives the directory from the path.
    return RegisterTypeLibEntries(MakeRegistration(e, path, szHelpDir ? helpDir.c_str() : nullptr, &itfs));
}

extern "C" HRESULT UnRegisterTypeLib(REFGUID libID, WORD wVerMajor, WORD wVerMinor, LCID lcid, SYSKIND) {
    std::string libKey = "TypeLib\\" + GuidToString(libID);
    // The exact version is checked first, because LoadRegTypeLib below would accept a higher minor
    // number.
    if (detail::ClassesSubkeys(libKey + "\\" + VersionKey(wVerMajor, wVerMinor)).empty())
        return TYPE_E_LIBNOTREGISTERED;
    // The interface entries come from the library itself, when it can still be read.
    Entries e;
    ComPtr<ITypeLib> lib;
    // If the load fails, e lists no interfaces and just the TypeLib keys are removed.
    if (SUCCEEDED(LoadRegTypeLib(libID, wVerMajor, wVerMinor, lcid, &lib))) ReadEntries(lib, &e);
    e.attr.guid = libID;
    e.attr.wMajorVerNum = wVerMajor;
    e.attr.wMinorVerNum = wVerMinor;
    std::vector<TypeLibInterface> itfs;
    // The temporary string made from "" lives until this full expression ends, so the borrowed
    // path holds through the call.
    return UnregisterTypeLibEntries(MakeRegistration(e, "", nullptr, &itfs));
}

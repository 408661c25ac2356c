// Reading and writing the mapper's registry entries.
#include "mapper_store.h"
#include "win32/text.h"
#include <algorithm>
#include <cstring>
#include "win32/registry.h"

namespace dshow::detail {

namespace {

// Stores filter registrations as registry keys with a binary blob, and reads them back merged with
// the filters built into the process. A registration goes through PinsFromSetup, which flattens
// either setup table version into RegisteredPin records, then EncodeFilterData, then the key.
// ReadFilterEntries starts from the built-in list, walks the category's subkeys and decodes each
// blob with DecodeFilterData. The encoder and decoder share one field order and this version
// number, so they have to change together. Registering and unregistering find the same key because
// both build it with CategoryKey and InstanceName.
const DWORD kFilterDataVersion = 2;

// Writes the low byte first whatever the host order, matching Reader::Dword: 0x00200000 becomes 00
// 00 20 00.
void PutDword(std::vector<BYTE>& out, DWORD v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

void PutGuid(std::vector<BYTE>& out, const GUID& g) {
    const BYTE* p = reinterpret_cast<const BYTE*>(&g);
    out.insert(out.end(), p, p + sizeof(GUID));
}

// A bounds-checked cursor over a buffer it does not own. pos never passes size, so size - pos
// cannot wrap. A failed read moves nothing and leaves the output untouched.
struct Reader {
    const BYTE* data;
    size_t size;
    size_t pos = 0;
    bool Dword(DWORD* v) {
        if (size - pos < 4) return false;
        *v = static_cast<DWORD>(data[pos]) | (static_cast<DWORD>(data[pos + 1]) << 8) |
             (static_cast<DWORD>(data[pos + 2]) << 16) | (static_cast<DWORD>(data[pos + 3]) << 24);
        pos += 4;
        return true;
    }
    bool Guid(GUID* g) {
        if (size - pos < sizeof(GUID)) return false;
        std::memcpy(g, data + pos, sizeof(GUID));
        pos += sizeof(GUID);
        return true;
    }
};

std::string CategoryKey(REFCLSID category) { return "CLSID\\" + com::GuidToString(category) + "\\Instance"; }

// The fallback to the CLSID text gives filters registered without an instance name a stable key.
std::string InstanceName(LPCOLESTR instance, REFCLSID clsid) {
    return instance ? win32::WideToUtf8(instance) : com::GuidToString(clsid);
}

}  // namespace

// The layout is version, merit and pin count, then for each pin its flags, type count, type pairs
// and category. One pin with two types takes 12 + 8 + 2 * 32 + 16 = 100 bytes.
std::vector<BYTE> EncodeFilterData(DWORD merit, const std::vector<RegisteredPin>& pins) {
    std::vector<BYTE> out;
    PutDword(out, kFilterDataVersion);
    PutDword(out, merit);
    PutDword(out, static_cast<DWORD>(pins.size()));
    for (const RegisteredPin& pin : pins) {
        PutDword(out, pin.flags);
        PutDword(out, static_cast<DWORD>(pin.types.size()));
        for (const PinTypes& t : pin.types) {
            PutGuid(out, t.major);
            PutGuid(out, t.minor);
        }
        PutGuid(out, pin.category);
    }
    return out;
}

// On false, merit and pins may already hold part of the data, so callers must discard them. Bytes
// after the last pin are ignored.
bool DecodeFilterData(const BYTE* data, size_t size, DWORD* merit, std::vector<RegisteredPin>* pins) {
    Reader r{data, size};
    DWORD version = 0, count = 0;
    if (!r.Dword(&version) || version != kFilterDataVersion || !r.Dword(merit) || !r.Dword(&count)) return false;
    pins->clear();
    // The pin count needs no check of its own: if it is too large, the loop ends at the first read
    // that runs out of data.
    for (DWORD i = 0; i < count; ++i) {
        RegisteredPin pin;
        DWORD types = 0;
        if (!r.Dword(&pin.flags) || !r.Dword(&types)) return false;
        // Each type takes 32 bytes: a count larger than what is left is damage.
        if (types > (size - r.pos) / 32) return false;
        for (DWORD t = 0; t < types; ++t) {
            PinTypes pt;
            if (!r.Guid(&pt.major) || !r.Guid(&pt.minor)) return false;
            pin.types.push_back(pt);
        }
        if (!r.Guid(&pin.category)) return false;
        pins->push_back(std::move(pin));
    }
    return true;
}

// The version decides which count and array of the setup table are valid. An unknown version gives
// an empty list.
std::vector<RegisteredPin> PinsFromSetup(const REGFILTER2& rf2) {
    const REGFILTER2* rf2p = &rf2;
    std::vector<RegisteredPin> pins;
    if (rf2p->dwVersion == 1) {
        for (ULONG i = 0; i < rf2p->cPins; ++i) {
            const REGFILTERPINS& p = rf2p->rgPins[i];
            RegisteredPin pin;
            // Version 1 keeps separate booleans, folded here into the version 2 flag bits: bOutput
            // and bMany set gives REG_PINFLAG_B_OUTPUT | REG_PINFLAG_B_MANY. It has no category,
            // so that stays GUID_NULL.
            if (p.bRendered) pin.flags |= REG_PINFLAG_B_RENDERER;
            if (p.bOutput) pin.flags |= REG_PINFLAG_B_OUTPUT;
            if (p.bZero) pin.flags |= REG_PINFLAG_B_ZERO;
            if (p.bMany) pin.flags |= REG_PINFLAG_B_MANY;
            // A null type pointer is stored as GUID_NULL, because the encoding has a fixed slot
            // for both GUIDs.
            for (UINT t = 0; t < p.nMediaTypes; ++t)
                pin.types.push_back(
                    PinTypes{p.lpMediaType[t].clsMajorType ? *p.lpMediaType[t].clsMajorType : GUID_NULL,
                             p.lpMediaType[t].clsMinorType ? *p.lpMediaType[t].clsMinorType : GUID_NULL});
            pins.push_back(std::move(pin));
        }
    } else if (rf2p->dwVersion == 2) {
        for (ULONG i = 0; i < rf2p->cPins2; ++i) {
            const REGFILTERPINS2& p = rf2p->rgPins2[i];
            RegisteredPin pin;
            pin.flags = p.dwFlags;
            for (UINT t = 0; t < p.nMediaTypes; ++t)
                pin.types.push_back(
                    PinTypes{p.lpMediaType[t].clsMajorType ? *p.lpMediaType[t].clsMajorType : GUID_NULL,
                             p.lpMediaType[t].clsMinorType ? *p.lpMediaType[t].clsMinorType : GUID_NULL});
            if (p.clsPinCategory) pin.category = *p.clsPinCategory;
            pins.push_back(std::move(pin));
        }
    }
    return pins;
}

HRESULT RegisterFilterEntry(REFCLSID clsid, LPCWSTR name, REFCLSID category, LPCOLESTR instance,
                            const REGFILTER2* rf2) {
    // The arguments are checked before the registry is touched, so a rejected call leaves no key
    // behind.
    if (!rf2) return E_POINTER;
    if (rf2->dwVersion != 1 && rf2->dwVersion != 2) return E_INVALIDARG;
    std::vector<RegisteredPin> pins = PinsFromSetup(*rf2);

    std::string key = CategoryKey(category) + "\\" + InstanceName(instance, clsid);
    HKEY h = nullptr;
    // An existing key is opened rather than refused, so registering again overwrites the values.
    if (RegCreateKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &h,
                       nullptr) != ERROR_SUCCESS)
        return REGDB_E_WRITEREGDB;
    std::string friendly = win32::WideToUtf8(name ? name : u"");
    std::string clsidText = com::GuidToString(clsid);
    std::vector<BYTE> data = EncodeFilterData(rf2->dwMerit, pins);
    DWORD merit = rf2->dwMerit;
    // The chain stops at the first failed write, and values written before it stay. String sizes
    // include the terminating null, as REG_SZ expects. Merit is also inside FilterData; the
    // separate value serves readers when there is no blob.
    bool ok =
        RegSetValueEx(h, "FriendlyName", 0, REG_SZ, reinterpret_cast<const BYTE*>(friendly.c_str()),
                      static_cast<DWORD>(friendly.size() + 1)) == ERROR_SUCCESS &&
        RegSetValueEx(h, "CLSID", 0, REG_SZ, reinterpret_cast<const BYTE*>(clsidText.c_str()),
                      static_cast<DWORD>(clsidText.size() + 1)) == ERROR_SUCCESS &&
        RegSetValueEx(h, "Merit", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&merit), sizeof merit) == ERROR_SUCCESS &&
        RegSetValueEx(h, "FilterData", 0, REG_BINARY, data.data(), static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
    RegCloseKey(h);
    return ok ? S_OK : REGDB_E_WRITEREGDB;
}

HRESULT UnregisterFilterEntry(REFCLSID category, LPCOLESTR instance, REFCLSID clsid) {
    std::string key = CategoryKey(category) + "\\" + InstanceName(instance, clsid);
    LONG rc = RegDeleteKey(HKEY_CLASSES_ROOT, key.c_str());
    // A key that is already gone counts as success, so unregistering twice is harmless.
    return (rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND) ? S_OK : REGDB_E_WRITEREGDB;
}

std::vector<RegisteredFilter> ReadFilterEntries(REFCLSID category) {
    std::vector<RegisteredFilter> filters = BuiltinFilterEntries(category);
    HKEY h = nullptr;
    // Without a category key, the built-in filters are the whole answer.
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, CategoryKey(category).c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return filters;
    for (DWORD index = 0;; ++index) {
        char name[256];
        // RegEnumKeyEx overwrites length with the name's length, so it must be set again on each
        // pass.
        DWORD length = sizeof name;
        if (RegEnumKeyEx(h, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        HKEY entry = nullptr;
        if (RegOpenKeyEx(h, name, 0, KEY_READ, &entry) != ERROR_SUCCESS) continue;
        RegisteredFilter filter;
        char text[512];
        // One byte is held back for a terminator, since registry strings need not be stored with
        // one.
        DWORD size = sizeof text - 1, type = 0;
        bool ok =
            RegQueryValueEx(entry, "CLSID", nullptr, &type, reinterpret_cast<LPBYTE>(text), &size) == ERROR_SUCCESS &&
            type == REG_SZ;
        if (ok) {
            text[size < sizeof text ? size : sizeof text - 1] = 0;
            ok = com::ParseGuid(text, &filter.clsid);
        }
        // The CLSID query changed size, so the full capacity is restored. A missing friendly name
        // only leaves the name empty; the entry is still listed.
        size = sizeof text - 1;
        if (ok &&
            RegQueryValueEx(entry, "FriendlyName", nullptr, &type, reinterpret_cast<LPBYTE>(text), &size) ==
                ERROR_SUCCESS &&
            type == REG_SZ) {
            text[size < sizeof text ? size : sizeof text - 1] = 0;
            filter.name = win32::Utf8ToWide(text);
        }
        // The first query fetches only the size and type, the second the bytes. A blob that fails
        // to decode drops the entry, while a missing or non-binary one falls back to Merit.
        DWORD dataSize = 0;
        if (ok && RegQueryValueEx(entry, "FilterData", nullptr, &type, nullptr, &dataSize) == ERROR_SUCCESS &&
            type == REG_BINARY) {
            std::vector<BYTE> data(dataSize);
            ok = RegQueryValueEx(entry, "FilterData", nullptr, &type, data.data(), &dataSize) == ERROR_SUCCESS &&
                 DecodeFilterData(data.data(), dataSize, &filter.merit, &filter.pins);
        } else if (ok) {
            // No pin data: the filter is known by its merit alone.
            DWORD merit = MERIT_DO_NOT_USE;
            size = sizeof merit;
            // The result is ignored on purpose: if the value is missing, merit keeps
            // MERIT_DO_NOT_USE.
            RegQueryValueEx(entry, "Merit", nullptr, &type, reinterpret_cast<LPBYTE>(&merit), &size);
            filter.merit = merit;
        }
        RegCloseKey(entry);
        // A built-in filter of the same class is already listed.
        bool duplicate = std::any_of(filters.begin(), filters.end(),
                                     [&](const RegisteredFilter& f) { return IsEqualGUID(f.clsid, filter.clsid); });
        // The comparison also covers entries added earlier in this loop, so of two keys with one
        // CLSID the first enumerated wins.
        if (ok && !duplicate) filters.push_back(std::move(filter));
    }
    RegCloseKey(h);
    return filters;
}

}  // namespace dshow::detail

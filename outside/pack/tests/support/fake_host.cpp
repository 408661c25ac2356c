// The host-side test doubles of the stand-in components.
#include "pack_test/fake_host.h"

#include <strings.h>

#include <algorithm>
#include <cctype>

namespace pack_test {

namespace {
std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}
}  // namespace

STDMETHODIMP FakeProfile::GetValue(const char* section, const char* key, const char** value) {
    *value = nullptr;
    // The first entry with the key wins. The pointer handed out leads into the stored string and
    // holds until the entries change.
    for (auto& [k, v] : Section(section)) {
        if (strcasecmp(k.c_str(), key) == 0) {
            *value = v.c_str();
            return S_OK;
        }
    }
    return E_FAIL;
}

STDMETHODIMP FakeProfile::GetEntry(const char* section, int index, const char** key, const char** value) {
    *key = *value = nullptr;
    Entries& entries = Section(section);
    if (index < 0 || index >= static_cast<int>(entries.size())) return E_FAIL;
    *key = entries[index].first.c_str();
    *value = entries[index].second.c_str();
    return S_OK;
}

// Appends without replacing: a key set twice has two entries, of which GetValue finds the first
// and GetEntry reaches both.
STDMETHODIMP FakeProfile::SetValue(const char* section, const char* key, const char* value) {
    Section(section).emplace_back(Upper(key), value);
    return S_OK;
}

// Upper-casing makes "Disc" and "DISC" one section. Since operator[] inserts, even a read of a
// missing section adds an empty one to the map.
FakeProfile::Entries& FakeProfile::Section(const std::string& name) { return sections[Upper(name)]; }

STDMETHODIMP FakeHost::GetValue(const char* name, BSTR* out) {
    // Names must match in case here, unlike the profile's keys. For an unknown name, out is left
    // as it was.
    auto it = values.find(name);
    if (it == values.end()) return E_FAIL;
    *out = com::BstrFromUtf8(it->second.c_str());
    return S_OK;
}

STDMETHODIMP FakeHost::Execute(const char* command) {
    executed.emplace_back(command);
    return S_OK;
}

STDMETHODIMP_(int) FakeHost::MessageBox(const char* text, UINT type, DWORD) {
    boxes.push_back({text, type});
    return IDOK;
}

STDMETHODIMP FakeHost::SetBusy(BOOL busy) {
    busyCalls.push_back(busy);
    return S_OK;
}

STDMETHODIMP FakeHost::CreateSkin(IUnknown** out) {
    *out = skin;
    // The caller gets a reference of its own, so its Release does not use up the test's.
    if (skin) skin->AddRef();
    return skin ? S_OK : E_FAIL;
}

}  // namespace pack_test

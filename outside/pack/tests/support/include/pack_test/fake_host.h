#pragma once
// Test doubles of the host side for the stand-in components: a host that records
// what a component asks of it, and a project group kept in memory.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "pack/pack.h"

namespace pack_test {

class FakeProfile final : public com::Object<IPackProfile, IID_IPackProfile> {
public:
    using Entries = std::vector<std::pair<std::string, std::string>>;

    STDMETHODIMP GetValue(const char* section, const char* key, const char** value) override;
    STDMETHODIMP GetEntry(const char* section, int index, const char** key, const char** value) override;
    // Keys are kept upper-case, as the project file keeps them.
    STDMETHODIMP SetValue(const char* section, const char* key, const char* value) override;
    STDMETHODIMP SetSectionText(const char*, const char*) override { return E_NOTIMPL; }

    // A section by name, without regard to case (created empty when missing).
    Entries& Section(const std::string& name);
    std::map<std::string, Entries> sections;
};

class FakeHost final : public com::Object<IPackHost, IID_IPackHost> {
public:
    struct Box {
        std::string text;
        UINT type;
    };

    STDMETHODIMP Reserved(DWORD) override { return S_OK; }
    STDMETHODIMP GetValue(const char* name, BSTR* out) override;
    STDMETHODIMP Execute(const char* command) override;
    STDMETHODIMP_(int) MessageBox(const char* text, UINT type, DWORD) override;
    STDMETHODIMP SetBusy(BOOL busy) override;
    STDMETHODIMP CreateSkin(IUnknown** out) override;

    std::map<std::string, std::string> values;  // what GetValue answers
    std::vector<std::string> executed;
    std::vector<Box> boxes;  // answered IDOK
    std::vector<BOOL> busyCalls;
    IUnknown* skin = nullptr;  // what CreateSkin hands out (not owned)
};

}  // namespace pack_test

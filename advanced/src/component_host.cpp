// The host callback of the outside components.
#include "component_host.h"

#include <strings.h>

#include <string>

#include "app_globals.h"
#include "register_components.h"
#include "ui/registry_helpers.h"
#include "ui/split_token.h"

namespace {

// Serves the calls an outside component makes back into the program. Execute takes a text command
// apart with SplitVerb, reads key=value lists through ForEachPair and passes the outcome to
// m_owner; with no owner, commands are dropped. GetValue answers from the program's output folder
// and registry key. CreateSkin loads a skin for the editor kind only, after the component
// registrations have been waited for.
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The command's leading word (up to the first blank) and what follows it.
void SplitVerb(const std::string& command, std::string* verb, std::string* rest) {
    // A blank command leaves both outputs untouched, so the verb stays empty in Execute and
    // matches no branch.
    const size_t start = command.find_first_not_of(' ');
    if (start == std::string::npos) return;
    const size_t blank = command.find(' ', start);
    *verb = command.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
    *rest = blank == std::string::npos ? std::string() : command.substr(blank + 1);
}

// "key=value;key=value..." split at ';' (empty pairs skipped), each pair at its first '='.
template <class Visit>
void ForEachPair(const std::string& text, Visit visit) {
    CString rest(text.c_str()), pair;
    while (SplitToken(rest, ";", pair)) {
        const std::string p = pair.GetString();
        const size_t eq = p.find('=');
        if (eq == std::string::npos) continue;
        std::string value = p.substr(eq + 1);
        // The value ends at a second '=': "key=a=b" gives a.
        if (size_t further = value.find('='); further != std::string::npos) value.resize(further);
        visit(p.substr(0, eq), value);
    }
}

bool IsVideoDiscType(const std::string& type) {
    for (const char* t : {"vcd", "svcd", "dvd", "longdvd"})
        if (strcasecmp(type.c_str(), t) == 0) return true;
    return false;
}

}  // namespace

STDMETHODIMP CComponentHostSink::GetValue(const char* name, BSTR* out) {
    if (!name || !out) return E_FAIL;
    if (strcasecmp(name, "TempFolder") == 0 || strcasecmp(name, "OutputFolder") == 0) {
        *out = com::BstrFromUtf8(g_outputFolder);
        return S_OK;
    }
    if (strcasecmp(name, "registry") == 0) {
        std::string key = SUITE_REGISTRY_KEY;
        // One backslash joins the two parts whether or not the key already ends in one.
        if (key.back() != '\\') key += '\\';
        *out = com::BstrFromUtf8((key + "Flarebox").c_str());
        return S_OK;
    }
    return E_FAIL;
}

STDMETHODIMP CComponentHostSink::Execute(const char* command) {
    if (!command || !m_owner) return S_OK;
    std::string verb, rest;
    SplitVerb(command, &verb, &rest);
    if (strcasecmp(verb.c_str(), "add") == 0) {
        // "add file <path>": the rest after "file" and one separator, trimmed.
        std::string word, path;
        SplitVerb(rest, &word, &path);
        if (strcasecmp(word.c_str(), "file") == 0) {
            path = Trimmed(path);
            if (!path.empty()) m_owner->OnAddMediaPath(path.c_str());
        }
    } else if (strcasecmp(verb.c_str(), "addfile") == 0) {
        std::string type, subtype;
        // Files are passed on as they are met; type and subtype are kept until the loop ends, so
        // their place in the command doesn't matter. Keys are compared with case, verbs without.
        ForEachPair(rest, [&](const std::string& key, const std::string& value) {
            if (key == "file") m_owner->OnAddMediaPath(value.c_str());
            else if (key == "type") type = value;
            else if (key == "subtype") subtype = value;
        });
        if (IsVideoDiscType(type)) m_owner->SendOutputSet(type.c_str(), subtype.c_str());
    } else if (strcasecmp(verb.c_str(), "audiotype") == 0) {
        if (rest.find("lpcm") != std::string::npos) m_owner->SetLpcmAudio(1);
        // Tested second, so a command holding both words ends with the LPCM flag at 0.
        if (rest.find("mp2") != std::string::npos) m_owner->SetLpcmAudio(0);
    } else if (strcasecmp(verb.c_str(), "delete") == 0) {
        ForEachPair(rest, [&](const std::string& key, const std::string& value) {
            if (key == "file") m_owner->DeleteListFile(value.c_str());
        });
    }
    // Unknown verbs report success as well, so a component cannot tell from the result that
    // nothing was done.
    return S_OK;
}

STDMETHODIMP_(int) CComponentHostSink::MessageBox(const char* text, UINT type, DWORD) {
    return ::MessageBox(m_owner ? m_owner->OwnerWindow() : nullptr, text ? text : "", g_appTitle, type);
}

STDMETHODIMP CComponentHostSink::SetBusy(BOOL busy) {
    if (m_owner) m_owner->OnEnableControls(!busy);
    return S_OK;
}

STDMETHODIMP CComponentHostSink::CreateSkin(IUnknown** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // The ProgID lookup below finds the class only once it is registered, so pending registrations
    // are waited for first.
    WaitForRegistrations();
    CLSID clsid;
    HRESULT hr = CLSIDFromProgID(u"Kavrion.Skin.1", &clsid);
    com::ComPtr<ISkinLoader> loader;
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ISkinLoader, reinterpret_cast<void**>(&loader));
    if (FAILED(hr)) return hr;
    // Other kinds stop here with *out null, before the locale library is loaded.
    if (m_kind != kEditorComponent) return E_FAIL;
    // The editor's locale library, from the installation folder only; it stays loaded.
    static HMODULE trimlang = nullptr;
    // A failed load leaves the static pointer null, so the next call tries again.
    if (!trimlang) trimlang = LoadLibrary(CString(g_appPath) + "Trimlang.Dll");
    if (!trimlang) return E_FAIL;
    return loader->LoadSkin(trimlang, 159, "IMG", "skincomp.txt", out);
}

#pragma once
// What the stand-in components share: the IPackComponent object around one child
// dialog in the host's page area, the host they call back, and the text commands
// they take.
#include <initializer_list>
#include <string>
#include <vector>

#include "mfc/afxwin.h"
#include "pack/pack.h"

namespace pack {

// A command's verb and the text after it ("add file /a b.mpg" -> "add file", "/a b.mpg"
// for a two-word verb when asked). Verbs compare without regard to case.
bool TakeVerb(const char* command, const char* verb, std::string* rest);

// "key=value;key=value;..." as pairs in order. Keys are trimmed and lower-cased.
// A pair whose key is one of `pathKeys` takes the rest of the text up to its
// closing ';' (or its end), so a path holding ';' or '=' arrives whole (it must be
// the last pair).
struct CommandPair {
    std::string key, value;
};
std::vector<CommandPair> ParsePairs(const std::string& text, std::initializer_list<const char*> pathKeys = {});
// The value of `key` among the pairs, or null.
const std::string* FindPair(const std::vector<CommandPair>& pairs, const char* key);
const std::string* FindPair(std::vector<CommandPair>&& pairs, const char* key) = delete;  // would dangle

// The values of every `key` entry (any case) of a project group's `section`, in order.
std::vector<std::string> ProfileValues(IPackProfile* profile, const char* section, const char* key);

// The paths of a dropped file list, in order.
std::vector<std::string> DroppedPaths(HDROP drop);

// The child dialog of a component, laid out from code.
class CComponentPanel : public CDialog {
public:
    // Creates the panel at `rect` of `parent` (client coordinates) with `style`.
    BOOL CreatePanel(DWORD style, const RECT& rect, HWND parent, const DLGITEMLAYOUT* items, UINT count);

protected:
    void OnOK() override {}
    void OnCancel() override {}
};

class CPackComponentBase : public com::Object<IPackComponent, IID_IPackComponent> {
public:
    STDMETHODIMP Unused3() override { return E_NOTIMPL; }
    STDMETHODIMP Unused8() override { return E_NOTIMPL; }
    STDMETHODIMP Unused11() override { return E_NOTIMPL; }
    STDMETHODIMP Unused12() override { return E_NOTIMPL; }
    STDMETHODIMP Unused15() override { return E_NOTIMPL; }
    STDMETHODIMP Unused19() override { return E_NOTIMPL; }

    STDMETHODIMP SetHost(IPackHost* host) override;
    // Lets go of the host (the host's sink dies with its last reference).
    STDMETHODIMP Close() override;
    STDMETHODIMP Destroy() override;
    STDMETHODIMP Show(BOOL show) override;
    STDMETHODIMP QueryDrop(POINT* point, DWORD* effect) override;
    STDMETHODIMP PreTranslateMessage(MSG* msg) override;

protected:
    ~CPackComponentBase() override;
    virtual CComponentPanel& Panel() = 0;
    // A box in the host program's name (IDOK when there is no host).
    int HostMessageBox(const char* text, UINT type);
    // A value the host gives (folders, the registry key); empty when refused.
    std::string HostValue(const char* name);

    com::ComPtr<IPackHost> m_host;
};

}  // namespace pack

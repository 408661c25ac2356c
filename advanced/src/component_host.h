#pragma once
// The host callback each outside component gets (IPackHost): folders and the
// registry key, the component's text commands, message boxes in the program's
// name, the busy report and the editor's skin.
#include "pack/pack.h"

// What the sink needs of the main window.
class CComponentHostOwner {
public:
    virtual BOOL OnAddMediaPath(const char* path) = 0;
    virtual void DeleteListFile(const char* path) = 0;
    virtual void SendOutputSet(const char* type, const char* subtype) = 0;
    virtual void SetLpcmAudio(int lpcm) = 0;
    virtual void OnEnableControls(BOOL enable) = 0;
    virtual HWND OwnerWindow() = 0;

protected:
    ~CComponentHostOwner() = default;
};

enum ComponentKind { kEditorComponent = 1, kBurnerComponent = 2 };

class CComponentHostSink final : public com::Object<IPackHost, IID_IPackHost> {
public:
    CComponentHostSink(int kind, CComponentHostOwner* owner) : m_kind(kind), m_owner(owner) {}

    STDMETHODIMP Reserved(DWORD) override { return S_OK; }
    STDMETHODIMP GetValue(const char* name, BSTR* out) override;
    STDMETHODIMP Execute(const char* command) override;
    STDMETHODIMP_(int) MessageBox(const char* text, UINT type, DWORD) override;
    STDMETHODIMP SetBusy(BOOL busy) override;
    STDMETHODIMP CreateSkin(IUnknown** out) override;

private:
    int m_kind;
    CComponentHostOwner* m_owner;
};

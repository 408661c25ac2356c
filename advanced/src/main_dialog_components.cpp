// The outside editor and burner: created on first use, handed their host
// callback, placed in the page area, and sent the main window's commands.
#include <strings.h>

#include "main_dialog.h"
#include "register_components.h"

namespace {

IPackComponent* CreateByProgId(const char16_t* progId) {
    CLSID clsid;
    IPackComponent* component = nullptr;
    if (SUCCEEDED(CLSIDFromProgID(progId, &clsid)))
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPackComponent,
                         reinterpret_cast<void**>(&component));
    return component;
}

}  // namespace

IPackComponent* CMainDialog::NewComponent(int kind) {
    // The files registered at this start are in the registry before anything is created.
    WaitForRegistrations();
    IPackComponent* component =
        kind == kEditorComponent ? CreateByProgId(u"KvPack.Editor") : CreateByProgId(u"KvPack.BurnDisk_Lumetra30");
    if (!component && kind == kBurnerComponent) component = CreateByProgId(u"KvPack.BurnDisk");
    if (!component) return nullptr;
    component->Show(FALSE);
    auto* sink = new CComponentHostSink(kind, this);
    component->SetHost(sink);
    sink->Release();  // the component holds the sink's only reference
    CRect area;
    if (CWnd* placeholder = GetDlgItem(kPlaceholder)) {
        placeholder->GetWindowRect(&area);
        ScreenToClient(&area);
    }
    RECT rect = area;
    component->Create(WS_CHILD | WS_VISIBLE, &rect, GetSafeHwnd());
    component->Show(FALSE);
    return component;
}

void CMainDialog::CreateEditor() {
    if (!m_editor) m_editor = NewComponent(kEditorComponent);
}

void CMainDialog::CreateBurner() {
    if (!m_burner) m_burner = NewComponent(kBurnerComponent);
}

BOOL CMainDialog::IsFileBusy(const char* path) {
    const CString command = CString("isfilebusy ") + path;
    if (m_editor && m_editor->SendCommand("", command) == 0) return TRUE;
    return m_burner && m_burner->SendCommand("", command) == 0;
}

void CMainDialog::SendOutputSet(const char* type, const char* subtype) {
    if (!m_burner) return;
    CString command;
    command.Format("outputset type=%s;ntsc=%d", type, strcasecmp(subtype, "pal") == 0 ? 0 : 1);
    m_burner->SendCommand("", command);
}

void CMainDialog::SendBurnerStop() {
    if (m_burner) m_burner->SendCommand("Flarebox", "stop");
}

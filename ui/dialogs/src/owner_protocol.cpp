// The owner protocol: a dialog started with "/owner=" and a window handle
// registers with that window, tells it when it closes and may hand it dropped
// data; an owner tells its children when it closes. Memory blocks travel as
// global memory handles, so they are taken only from this process.
#include "ui/drop_dialog.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

namespace {

// The children registered with this process's owner dialogs.
std::vector<OwnerChildRecord>& Children() {
    static std::vector<OwnerChildRecord> children;
    return children;
}

LPCSTR CommandLine() {
    // m_lpCmdLine leaves out the program name and GetCommandLine keeps it; the search for
    // "/owner=" works on either.
    CWinApp* app = AfxGetApp();
    return app && app->m_lpCmdLine ? app->m_lpCmdLine : ::GetCommandLine();
}

// The window handle after "/owner=", in hexadecimal; NULL without one.
HWND OwnerFromCommandLine(LPCSTR commandLine) {
    const char* found = commandLine ? std::strstr(commandLine, "/owner=") : nullptr;
    if (!found) return nullptr;
    const char* digits = found + std::strlen("/owner=");
    char* end = nullptr;
    // Reads as far as the hexadecimal digits go: "/owner=1A2B /x" gives 0x1A2B. Without a digit,
    // end stays at the start and the result is NULL.
    unsigned long long value = std::strtoull(digits, &end, 16);
    if (end == digits) return nullptr;
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(value));
}

CString ExecutableName() {
    char path[512] = {};
    ::GetModuleFileName(nullptr, path, sizeof path);
    const char* slash = std::strrchr(path, '/');
    return CString(slash ? slash + 1 : path);
}

bool IsWindowOfThisProcess(HWND hwnd) { return ::IsWindow(hwnd) && ::GetWindowThreadProcessId(hwnd, nullptr) != 0; }

}  // namespace

BOOL CDropDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    m_pDropTarget = new CDropTargetForwarder(this);
    m_pDropTarget->Register(this);

    m_hOwnerWnd = OwnerFromCommandLine(CommandLine());
    m_strExeName = ExecutableName();
    // A block means nothing to another process: only an owner of this one gets it.
    if (m_hOwnerWnd && IsWindowOfThisProcess(m_hOwnerWnd)) {
        if (HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, sizeof(OwnerChildRecord))) {
            auto* record = static_cast<OwnerChildRecord*>(::GlobalLock(block));
            record->hwnd = m_hWnd;
            // Copies at most one byte less than the field holds; the zeroed block supplies the
            // NUL, so a long name is cut but still ended.
            std::strncpy(record->exeName, m_strExeName, sizeof record->exeName - 1);
            ::GlobalUnlock(block);
            // A posted block belongs to the receiver, whose RegisterChild frees it; it is freed
            // here just when posting fails.
            if (!::PostMessage(m_hOwnerWnd, WM_OWNER_NOTIFY, OWNER_NOTIFY_REGISTER, reinterpret_cast<LPARAM>(block)))
                ::GlobalFree(block);
        }
    }
    return TRUE;
}

// Takes the block over and frees it on each path. The record is copied out first, so the list is
// changed after the block is gone; a block smaller than the record is dropped unread. Children are
// keyed by executable name, case aside: a second registration under a known name replaces the
// handle instead of adding an entry.
void CDropDialog::RegisterChild(HGLOBAL block) {
    auto* data = static_cast<const OwnerChildRecord*>(::GlobalLock(block));
    if (!data) {
        ::GlobalFree(block);
        return;
    }
    const bool whole = ::GlobalSize(block) >= sizeof(OwnerChildRecord);
    OwnerChildRecord record{};
    if (whole) {
        record.hwnd = data->hwnd;
        // The last byte stays zero from the initialiser, which ends the name even when the
        // sender's field is full.
        std::memcpy(record.exeName, data->exeName, sizeof record.exeName - 1);
    }
    ::GlobalUnlock(block);
    ::GlobalFree(block);
    if (!whole) return;
    for (OwnerChildRecord& known : Children()) {
        if (strcasecmp(known.exeName, record.exeName) == 0) {
            known.hwnd = record.hwnd;
            return;
        }
    }
    Children().push_back(record);
}

LRESULT CDropDialog::OnOwnerNotify(WPARAM code, LPARAM value) {
    const bool fromOtherProcess = ::InMessageFromOtherProcess();
    HGLOBAL block = reinterpret_cast<HGLOBAL>(value);
    switch (code) {
        case OWNER_NOTIFY_REGISTER:
            // A memory handle from another process means nothing here, so it is neither read nor
            // freed.
            if (!fromOtherProcess) RegisterChild(block);
            break;
        case OWNER_NOTIFY_UNREGISTER: {
            auto& children = Children();
            // Here value is the window handle itself, not a block; it is just compared, so the
            // window need not exist any more.
            std::erase_if(children, [&](const OwnerChildRecord& r) { return r.hwnd == reinterpret_cast<HWND>(value); });
            break;
        }
        case OWNER_NOTIFY_DROP_FILES:
        case OWNER_NOTIFY_CONTROL_DATA:
            if (fromOtherProcess) break;
            // The handlers borrow the block, as in OnDrop; it is freed here, so an override must
            // not do it.
            if (code == OWNER_NOTIFY_DROP_FILES) OnDropFiles(block);
            else OnDropControlData(block);
            ::GlobalFree(block);
            break;
        case OWNER_NOTIFY_OWNER_GONE:
            m_hOwnerWnd = nullptr;
            break;
        default:
            break;
    }
    return 0;
}

void CDropDialog::OnClose() {
    if (m_hOwnerWnd) {
        ::PostMessage(m_hOwnerWnd, WM_OWNER_NOTIFY, OWNER_NOTIFY_UNREGISTER, reinterpret_cast<LPARAM>(m_hWnd));
    } else {
        // A dialog without an owner acts as one: on this notice its children forget their handle
        // to it, and so close later without posting an unregister.
        for (const OwnerChildRecord& child : Children())
            ::PostMessage(child.hwnd, WM_OWNER_NOTIFY, OWNER_NOTIFY_OWNER_GONE, 0);
        Children().clear();
    }
    CDialog::OnClose();
}

int CDropDialog::GetRegisteredChildCount() { return static_cast<int>(Children().size()); }

BOOL CDropDialog::GetRegisteredChild(int index, OwnerChildRecord* record) {
    if (index < 0 || index >= GetRegisteredChildCount() || !record) return FALSE;
    *record = Children()[static_cast<size_t>(index)];
    return TRUE;
}

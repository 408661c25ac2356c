// CDialog: modeless and modal dialogs bound to their objects, and data exchange.
#include "mfc/afxwin.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

// Creates dialogs from layouts, runs modal ones in a nested message loop and moves data between
// controls and variables. Create and DoModal both end in CreateIndirect, which binds the object to
// its window early enough for AfxDlgProc to find it at WM_INITDIALOG. UpdateData runs
// DoDataExchange in either direction with one CDataExchange, where each DDX function notes its
// control for the DDV check that follows it. A failed check throws out of Fail, UpdateData turns
// that into FALSE, and OnOK then leaves the dialog open.
IMPLEMENT_DYNAMIC(CDialog, CWnd)
IMPLEMENT_DYNAMIC(CUserException, CException)

namespace {
// The dialog procedure of every MFC dialog: it starts OnInitDialog; the rest
// of the dialog's messages reach the object through its window procedure.
INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM, LPARAM) {
    // FALSE tells the system that the message was not handled here.
    if (message != WM_INITDIALOG) return FALSE;
    CDialog* pDlg = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(hWnd));
    // The result of OnInitDialog decides the focus: TRUE lets the system set it, FALSE keeps what
    // the dialog chose.
    return pDlg ? pDlg->OnInitDialog() : TRUE;
}

BOOL PreTranslate(MSG* msg) {
    if (CWinThread* t = AfxGetThread()) return t->PreTranslateMessage(msg);
    return CWnd::WalkPreTranslateTree(nullptr, msg);
}
}  // namespace

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog() = default;
CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_lpszTemplateName(MAKEINTRESOURCE(nIDTemplate)), m_nIDHelp(nIDTemplate), m_pParentWnd(pParentWnd) {}
CDialog::CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd)
    : m_lpszTemplateName(lpszTemplateName), m_pParentWnd(pParentWnd) {}
CDialog::~CDialog() = default;

BOOL CDialog::Create(LPCSTR lpszTemplateName, CWnd* pParentWnd) {
    m_lpszTemplateName = lpszTemplateName;
    // A null parent keeps the one given to the constructor.
    if (pParentWnd) m_pParentWnd = pParentWnd;
    LPCDLGLAYOUT layout = FindDialogLayout(AfxFindResourceHandle(lpszTemplateName, RT_DIALOG), lpszTemplateName);
    return layout ? CreateIndirect(layout, m_pParentWnd) : FALSE;
}

BOOL CDialog::CreateIndirect(LPCDLGLAYOUT lpDialogTemplate, CWnd* pParentWnd) {
    if (!lpDialogTemplate) return FALSE;
    HWND parent = pParentWnd ? AfxHwnd(pParentWnd) : nullptr;
    // The hook surrounds just this one creation and is lifted on failure too, so that it does not
    // reach a later window.
    AfxHookWindowCreate(this);
    HWND h = ::CreateDialogIndirectParam(AfxGetResourceHandle(), lpDialogTemplate, parent, AfxDlgProc,
                                         reinterpret_cast<LPARAM>(this));
    AfxUnhookWindowCreate();
    // Creation can fail after the object was attached; it must not keep the handle of a window
    // that does not exist.
    if (!h && m_hWnd) Detach();
    return h != nullptr;
}

// Creates nothing yet. Only the pointer is kept, so the layout must live until DoModal, which
// prefers it to a template name.
BOOL CDialog::InitModalIndirect(LPCDLGLAYOUT lpDialogTemplate, CWnd* pParentWnd) {
    m_lpDialogTemplate = lpDialogTemplate;
    m_pParentWnd = pParentWnd;
    return TRUE;
}

INT_PTR CDialog::DoModal() {
    LPCDLGLAYOUT layout = m_lpDialogTemplate;
    if (!layout && m_lpszTemplateName)
        layout = FindDialogLayout(AfxFindResourceHandle(m_lpszTemplateName, RT_DIALOG), m_lpszTemplateName);
    if (!layout) return -1;
    CWnd* owner = CWnd::GetSafeOwner(m_pParentWnd);
    HWND hOwner = owner ? AfxHwnd(owner) : nullptr;
    // An owner that was already disabled, say by an outer dialog, is left so at the end.
    bool enableOwner = hOwner && ::IsWindowEnabled(hOwner);
    // Changes go to a copy, as the layout may be used again. Without WS_VISIBLE the window stays
    // hidden until OnInitDialog has filled it and RunModalLoop shows it.
    DLGLAYOUT hidden = *layout;
    hidden.style &= ~static_cast<DWORD>(WS_VISIBLE | WS_CHILD);
    m_bModal = TRUE;
    // Set before creation because OnInitDialog may already call EndDialog. The flag is then
    // cleared, and RunModalLoop returns without showing the window.
    m_bContinueModal = TRUE;
    // Remains the result if creation fails or the window is destroyed without EndDialog.
    m_nModalResult = -1;
    if (enableOwner) ::EnableWindow(hOwner, FALSE);
    if (CreateIndirect(&hidden, owner)) {
        RunModalLoop();
        ::ShowWindow(m_hWnd, SW_HIDE);
    }
    // The owner is enabled before the dialog is destroyed, since a disabled window could not take
    // over the activation.
    if (enableOwner) ::EnableWindow(hOwner, TRUE);
    if (hOwner && ::GetActiveWindow() == m_hWnd) ::SetActiveWindow(hOwner);
    if (m_hWnd) DestroyWindow();
    m_bModal = FALSE;
    return m_nModalResult;
}

int CDialog::RunModalLoop() {
    if (m_bContinueModal) {
        ShowWindow(SW_SHOWNORMAL);
        UpdateWindow();
    }
    MSG msg;
    // The window test ends the loop when the dialog was destroyed without EndModalLoop.
    while (m_bContinueModal && ::IsWindow(m_hWnd)) {
        if (!::GetMessage(&msg, nullptr, 0, 0)) {
            // A quit ends the dialog and goes on to the loop outside it.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            if (m_bContinueModal) EndModalLoop(-1);
            break;
        }
        // This is the message EndModalLoop posts to wake GetMessage; it needs no dispatch, only
        // another look at the loop's condition.
        if (msg.message == WM_NULL && msg.hwnd == m_hWnd) continue;
        if (!PreTranslate(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
    }
    return m_nModalResult;
}

void CDialog::EndModalLoop(int nResult) {
    // Stored even if the loop has already been told to end, so the last call sets the result.
    m_nModalResult = nResult;
    if (m_bContinueModal) {
        // Cleared before the post, so that the woken loop sees it. Without the post the loop would
        // wait for the next message to arrive.
        m_bContinueModal = FALSE;
        ::PostMessage(m_hWnd, WM_NULL, 0, 0);
    }
}

void CDialog::EndDialog(int nResult) {
    if (m_bModal) EndModalLoop(nResult);
    ::EndDialog(m_hWnd, nResult);
}

BOOL CDialog::OnInitDialog() {
    // Fills the controls from the variables, so a derived class must set its values before calling
    // this.
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
    // Only keyboard messages go to IsDialogMessage, which handles Tab, the arrows, Enter and
    // Escape; the last two come back as IDOK and IDCANCEL.
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) return ::IsDialogMessage(m_hWnd, pMsg);
    return FALSE;
}

BOOL CDialog::OnCmdMsg(UINT nID, int nCode, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (CWnd::OnCmdMsg(nID, nCode, wParam, lParam, pResult)) return TRUE;
    // A command the dialog does not handle goes on to its thread, then the
    // application (system commands excepted).
    if (nCode != 0 || nID == 0 || nID >= 0xF000) return FALSE;
    CWinThread* thread = AfxGetThread();
    if (thread && thread->OnCmdMsg(nID, nCode, wParam, lParam, pResult)) return TRUE;
    CWinApp* app = AfxGetApp();
    // In the main thread the application is also the thread object, and is not asked twice.
    return app && app != thread && app->OnCmdMsg(nID, nCode, wParam, lParam, pResult);
}

void CDialog::NextDlgCtrl() const { ::SetFocus(::GetNextDlgTabItem(m_hWnd, ::GetFocus(), FALSE)); }
void CDialog::PrevDlgCtrl() const { ::SetFocus(::GetNextDlgTabItem(m_hWnd, ::GetFocus(), TRUE)); }
void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
    if (pWndCtrl) ::SetFocus(AfxHwnd(pWndCtrl));
}

// ---- data exchange ----

BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (CUserException* e) {
        // Fail throws a pointer, so the exception is released here. Other exception types pass
        // through to the caller.
        e->Delete();
        return FALSE;
    }
    return TRUE;
}

HWND CDataExchange::PrepareCtrl(int nIDC) {
    HWND h = ::GetDlgItem(AfxHwnd(m_pDlgWnd), nIDC);
    // Noted for Fail and the DDV functions, which act on the control prepared last.
    m_hWndLastControl = h;
    m_bEditLastControl = FALSE;
    return h;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC) {
    HWND h = PrepareCtrl(nIDC);
    // Must follow PrepareCtrl, which clears the flag.
    m_bEditLastControl = TRUE;
    return h;
}

// Does not return. When saving, it first puts the focus on the faulty control and, in an edit
// control, selects the whole text (0 to -1) for retyping.
void CDataExchange::Fail() {
    if (!m_bSaveAndValidate) throw new CUserException;
    if (m_hWndLastControl) {
        ::SetFocus(m_hWndLastControl);
        if (m_bEditLastControl) ::SendMessage(m_hWndLastControl, EM_SETSEL, 0, -1);
    }
    throw new CUserException;
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    // UpdateData runs many times, but a control is attached only on the first pass.
    if (rControl.GetSafeHwnd()) return;
    HWND h = pDX->PrepareCtrl(nIDC);
    if (!h || !rControl.SubclassWindow(h)) throw new CNotSupportedException;
}

namespace {
CString TextOf(HWND h) {
    int n = ::GetWindowTextLength(h);
    std::string buf(static_cast<size_t>(n) + 1, '\0');
    ::GetWindowText(h, buf.data(), n + 1);
    return CString(buf.c_str());
}

// Writing the text a control already shows would move its caret and selection to the
// start and tell its parent of a change: the text is set only when it differs.
void SetTextIfChanged(HWND h, const char* text) {
    if (TextOf(h) != CString(text)) ::SetWindowText(h, text);
}

// Ends in Fail and so never returns to its caller, whose variable keeps its old value.
void BadNumber(CDataExchange* pDX, bool integer) {
    AfxMessageBox(integer ? "Please enter an integer." : "Please enter a number.", MB_ICONEXCLAMATION);
    pDX->Fail();
}

// Text is trimmed and must be a number to its last character and fit T: for a BYTE, " 42 " gives
// 42, while "12x", "300" and an empty text are refused.
template <class T>
void TextInteger(CDataExchange* pDX, int nIDC, T& value, bool isSigned) {
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        CString text = TextOf(h);
        text.Trim();
        const char* s = text;
        char* end = nullptr;
        // strtoll and strtoull set errno on overflow but do not clear it on success.
        errno = 0;
        long long v = isSigned ? strtoll(s, &end, 10) : static_cast<long long>(strtoull(s, &end, 10));
        // The minus sign is tested because strtoull accepts it and wraps the value round. An
        // unsigned value too large for long long turns negative in the cast and fails the lower
        // bound.
        if (!*s || (end && *end) || errno == ERANGE || (!isSigned && *s == '-') ||
            v < static_cast<long long>(std::numeric_limits<T>::min()) ||
            v > static_cast<long long>(std::numeric_limits<T>::max()))
            BadNumber(pDX, true);
        value = static_cast<T>(v);
    } else {
        CString text;
        if (isSigned) text.Format("%lld", static_cast<long long>(value));
        else text.Format("%llu", static_cast<unsigned long long>(value));
        SetTextIfChanged(h, text);
    }
}
}  // namespace

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) value = TextOf(h);
    else SetTextIfChanged(h, value);
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) { TextInteger(pDX, nIDC, value, true); }
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) { TextInteger(pDX, nIDC, value, false); }
void DDX_Text(CDataExchange* pDX, int nIDC, long& value) { TextInteger(pDX, nIDC, value, true); }
void DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value) { TextInteger(pDX, nIDC, value, false); }

void DDX_Text(CDataExchange* pDX, int nIDC, double& value) {
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        CString text = TextOf(h);
        text.Trim();
        const char* s = text;
        char* end = nullptr;
        double v = strtod(s, &end);
        if (!*s || (end && *end)) BadNumber(pDX, false);
        value = v;
    } else {
        CString text;
        // Fifteen digits show 0.1 as 0.1; seventeen would show 0.10000000000000001.
        text.Format("%.15g", value);
        SetTextIfChanged(h, text);
    }
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
    HWND h = pDX->PrepareCtrl(nIDC);
    // The state is stored as it is, so a three-state box can also give 2.
    if (pDX->m_bSaveAndValidate) value = static_cast<int>(::SendMessage(h, BM_GETCHECK, 0, 0));
    else ::SendMessage(h, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

void DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
    // The group starts at nIDC and runs over the radio buttons up to the next WS_GROUP.
    HWND first = pDX->PrepareCtrl(nIDC);
    // Stays -1 if no button is checked; when loading, -1 unchecks the whole group.
    if (pDX->m_bSaveAndValidate) value = -1;
    int index = 0;
    for (HWND h = first; h; h = ::GetWindow(h, GW_HWNDNEXT), ++index) {
        // The first button usually carries WS_GROUP itself and must not end the walk. With the
        // second of three buttons checked, value becomes 1.
        if (h != first && (::GetWindowLong(h, GWL_STYLE) & WS_GROUP)) break;
        if (pDX->m_bSaveAndValidate) {
            if (::SendMessage(h, BM_GETCHECK, 0, 0) == BST_CHECKED) value = index;
        } else {
            ::SendMessage(h, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
    }
}

void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
    HWND h = pDX->PrepareCtrl(nIDC);
    // No selection reads as -1, and writing -1 clears the selection.
    if (pDX->m_bSaveAndValidate) index = static_cast<int>(::SendMessage(h, CB_GETCURSEL, 0, 0));
    else ::SendMessage(h, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value) {
    HWND h = pDX->PrepareCtrl(nIDC);
    // When loading, the search runs from the top for an entry that begins with value; if there is
    // none, the text itself is set.
    if (pDX->m_bSaveAndValidate) {
        value = TextOf(h);
    } else if (::SendMessage(h, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                             reinterpret_cast<LPARAM>(static_cast<LPCSTR>(value))) == CB_ERR) {
        SetTextIfChanged(h, value);
    }
}

void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index) {
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) index = static_cast<int>(::SendMessage(h, LB_GETCURSEL, 0, 0));
    else ::SendMessage(h, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DDX_Slider(CDataExchange* pDX, int nIDC, int& value) {
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) value = static_cast<int>(::SendMessage(h, TBM_GETPOS, 0, 0));
    else ::SendMessage(h, TBM_SETPOS, TRUE, value);
}

// Belongs right after the DDX call for the same control. Loading limits what can be typed; saving
// checks the length, so with a limit of 8 a text of 9 fails.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars) {
    if (pDX->m_bSaveAndValidate && value.GetLength() > nChars) {
        CString text;
        text.Format("Enter no more than %d characters.", nChars);
        AfxMessageBox(text, MB_ICONEXCLAMATION);
        pDX->Fail();
    } else if (!pDX->m_bSaveAndValidate && pDX->m_hWndLastControl && pDX->m_bEditLastControl) {
        ::SendMessage(pDX->m_hWndLastControl, EM_LIMITTEXT, static_cast<WPARAM>(nChars), 0);
    }
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) {
    // Both bounds are allowed, and nothing is checked while loading.
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal)) return;
    CString text;
    text.Format("Enter an integer between %d and %d.", minVal, maxVal);
    AfxMessageBox(text, MB_ICONEXCLAMATION);
    pDX->Fail();
}

void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal) {
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal)) return;
    CString text;
    text.Format("Enter a positive integer between %u and %u.", minVal, maxVal);
    AfxMessageBox(text, MB_ICONEXCLAMATION);
    pDX->Fail();
}

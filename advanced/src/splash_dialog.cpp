// The splash window.
#include "splash_dialog.h"

#include "app_globals.h"
#include "ui/page_container_dialog.h"

// Loads a JPEG bitmap when the dialog is created, copies it to the window on each paint and
// destroys the window when the close timer fires. The object lives on the heap: ShowSplash
// publishes it in g_splashDialog only once Create has succeeded, and PostNcDestroy clears that
// pointer before it deletes the object.
BEGIN_MESSAGE_MAP(CSplashDialog, CDialog)
ON_WM_PAINT()
ON_WM_TIMER()
END_MESSAGE_MAP()

CSplashDialog::CSplashDialog() : CDialog(IDD) {}

CSplashDialog::~CSplashDialog() {
    if (m_picture) DeleteObject(m_picture);
}

BOOL CSplashDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    HBITMAP picture = nullptr;
    HINSTANCE module = g_languageLibrary ? g_languageLibrary : GetModuleHandle(nullptr);
    if (CPageContainerDialog::LoadJpegBitmap(module, 9144, &picture)) m_picture = picture;
    SetWindowPos(nullptr, (GetSystemMetrics(SM_CXFULLSCREEN) - kWidth) / 2,
                 (GetSystemMetrics(SM_CYFULLSCREEN) - kHeight) / 2, kWidth, kHeight, SWP_NOZORDER);
    return TRUE;
}

void CSplashDialog::OnPaint() {
    CPaintDC dc(this);
    if (!m_picture) return;
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    HGDIOBJ old = SelectObject(memory.GetSafeHdc(), m_picture);
    dc.BitBlt(0, 0, kWidth, kHeight, &memory, 0, 0, SRCCOPY);
    // The old bitmap goes back before memory is destroyed, so m_picture is not left selected in a
    // device context and the destructor's DeleteObject can free it.
    SelectObject(memory.GetSafeHdc(), old);
}

void CSplashDialog::OnTimer(UINT_PTR id) {
    if (id == kTimerClose) {
        KillTimer(kTimerClose);
        DestroyWindow();
        return;
    }
    Default();
}

void CSplashDialog::PostNcDestroy() {
    if (g_splashDialog == this) g_splashDialog = nullptr;
    delete this;
}

void ShowSplash() {
    if (g_splashDialog) return;
    auto* splash = new CSplashDialog;
    if (!splash->Create(CSplashDialog::IDD)) {
        delete splash;
        return;
    }
    g_splashDialog = splash;
    splash->ShowWindow(SW_SHOW);
    splash->UpdateWindow();
}

// Run on a real X display: shows a message box and then a modeless dialog, both
// owned by a painted window they lie over, and once each has been up a while keeps
// in the folder given as argument what the screen shows (NAME-root.xwd, a grab of
// the whole screen by xwd), what the window draws itself (NAME.bmp), where it is
// on the screen and which window the keyboard goes to (NAME.txt: left top right
// bottom, then the title of the X window holding the input focus). Exits 0 when
// both were kept.
#include "user/test_hooks.h"
#include "user/user.h"
#include "win32/windows.h"

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr UINT_PTR kGrabBox = 1;
constexpr UINT_PTR kGrabDialog = 2;
constexpr int kSettleMs = 1500;  // as long as a person would take to look
constexpr char kBoxCaption[] = "Owned box";

std::string g_out;
HWND g_dialog = nullptr;
int g_kept = 0;

// The title of the window that has the X input focus.
std::string FocusTitle() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    std::string title;
    if (!xcb_connection_has_error(c)) {
        std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&free)> focus(
            xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr), &free);
        if (focus) {
            std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> name(
                xcb_get_property_reply(
                    c, xcb_get_property(c, 0, focus->focus, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
                    nullptr),
                &free);
            if (name)
                title.assign(static_cast<const char*>(xcb_get_property_value(name.get())),
                             static_cast<size_t>(xcb_get_property_value_length(name.get())));
        }
    }
    xcb_disconnect(c);
    return title;
}

bool Keep(HWND hwnd, const char* name) {
    RECT r{};
    if (!GetWindowRect(hwnd, &r)) return false;
    const std::string base = g_out + "/" + name;
    FILE* f = fopen((base + ".txt").c_str(), "w");
    if (!f) return false;
    fprintf(f, "%d %d %d %d\n%s\n", int(r.left), int(r.top), int(r.right), int(r.bottom), FocusTitle().c_str());
    fclose(f);
    if (!UserGrabWindowToFile(hwnd, (base + ".bmp").c_str())) return false;
    const std::string grab = "xwd -root -silent -out '" + base + "-root.xwd'";
    return system(grab.c_str()) == 0;
}

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            HBRUSH fill = CreateSolidBrush(RGB(0, 96, 192));
            FillRect(dc, &ps.rcPaint, fill);
            DeleteObject(fill);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_TIMER:
            KillTimer(hwnd, wParam);
            if (wParam == kGrabBox) {
                HWND box = FindWindow("#32770", kBoxCaption);
                if (box && Keep(box, "box")) ++g_kept;
                if (box) PostMessage(box, WM_COMMAND, IDNO, 0);
            } else if (wParam == kGrabDialog) {
                if (g_dialog && Keep(g_dialog, "dialog")) ++g_kept;
                PostQuitMessage(0);
            }
            return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

INT_PTR CALLBACK DialogProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    g_out = argv[1];
    WNDCLASS wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = "OwnerWindow";
    RegisterClass(&wc);
    HWND owner = CreateWindowEx(0, "OwnerWindow", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 900, 700, nullptr,
                                nullptr, nullptr, nullptr);
    if (!owner) return 3;
    UserSetMessageBoxAutoAnswer(FALSE);

    SetTimer(owner, kGrabBox, kSettleMs, nullptr);
    if (MessageBox(owner, "Keep the changes made so far?", kBoxCaption, MB_YESNOCANCEL | MB_ICONQUESTION) != IDNO)
        return 4;

    const DLGITEMLAYOUT items[] = {
        {0xFFFF, "Static", "A dialog over its owner, with a line to read.", WS_VISIBLE | SS_LEFT, 0, 16, 16, 320, 20},
        {IDOK, "Button", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 140, 52, 80, 24},
    };
    DLGLAYOUT layout{};
    layout.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME | DS_CENTER;
    layout.cx = 360;
    layout.cy = 92;
    layout.caption = "Owned dialog";
    layout.items = items;
    layout.itemCount = 2;
    g_dialog = CreateDialogIndirectParam(nullptr, &layout, owner, DialogProc, 0);
    if (!g_dialog) return 5;
    SetTimer(owner, kGrabDialog, kSettleMs, nullptr);
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0)) {
        if (!IsDialogMessage(g_dialog, &m)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
    DestroyWindow(g_dialog);
    DestroyWindow(owner);
    return g_kept == 2 ? 0 : 6;
}

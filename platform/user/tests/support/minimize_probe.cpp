// Run on a real X display: a main window whose "_" button minimises it, as the
// suite's main windows do, painting its face normally and only a magenta icon in
// its middle while minimised. Arguments: the folder to keep results in and who
// manages the windows: "none" (no window manager), "iconify" (a small window
// manager of the probe's own that iconifies on request and later restores the
// window, as a taskbar does) or "ignore" (one that keeps every window on screen).
// At each checkpoint (soon and long after the press, and for "iconify" after the
// restore: soon, pressed, restored) it keeps NAME-root.xwd,
// a grab of the whole screen, and NAME.txt: whether the window calls itself
// minimised, then its rectangle (iconic left top right bottom). Exits 0 when all
// were kept.
#include "user/test_hooks.h"
#include "user/user.h"
#include "win32/windows.h"

#include <xcb/xcb.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace {

constexpr UINT_PTR kPress = 1;
constexpr UINT_PTR kSoon = 2;
constexpr UINT_PTR kPressed = 3;
constexpr UINT_PTR kRestored = 4;
constexpr int kSoonMs = 400;     // painted, and well before the window layer looks again
constexpr int kSettleMs = 2500;  // past the window layer's own look after a minimise request
constexpr int kMinimizeButton = 1038;
constexpr COLORREF kFace = RGB(0, 128, 96);
constexpr COLORREF kIcon = RGB(255, 0, 255);

std::string g_out;
std::string g_mode;
int g_kept = 0;
int g_wanted = 2;

// ---- a window manager of the probe's own ----

template <class T>
using Reply = std::unique_ptr<T, decltype(&free)>;

class TinyWindowManager {
public:
    bool Start(bool iconify) {
        iconify_ = iconify;
        c_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c_)) return false;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        wmState_ = Atom("WM_STATE");
        changeState_ = Atom("WM_CHANGE_STATE");
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        if (xcb_generic_error_t* e =
                xcb_request_check(c_, xcb_change_window_attributes_checked(c_, root_, XCB_CW_EVENT_MASK, &mask))) {
            free(e);
            return false;
        }
        std::thread([this] { Run(); }).detach();
        return true;
    }
    // What a taskbar does for an iconified window.
    void RestoreIconified() {
        if (!iconified_) return;
        xcb_map_window(c_, iconified_);
        SetState(iconified_, 1);
        iconified_ = 0;
        xcb_flush(c_);
    }

private:
    xcb_atom_t Atom(const char* name) {
        Reply<xcb_intern_atom_reply_t> r(
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(strlen(name)), name), nullptr),
            &free);
        return r ? r->atom : 0;
    }
    void SetState(xcb_window_t w, uint32_t state) {
        const uint32_t value[2] = {state, 0};
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, wmState_, wmState_, 32, 2, value);
    }
    void Run() {
        while (xcb_generic_event_t* e = xcb_wait_for_event(c_)) {
            switch (e->response_type & 0x7f) {
                case XCB_MAP_REQUEST: {
                    auto* m = reinterpret_cast<xcb_map_request_event_t*>(e);
                    xcb_map_window(c_, m->window);
                    SetState(m->window, 1);
                    break;
                }
                case XCB_CONFIGURE_REQUEST: {
                    auto* r = reinterpret_cast<xcb_configure_request_event_t*>(e);
                    uint32_t values[7];
                    int n = 0;
                    const uint16_t mask = r->value_mask;
                    if (mask & XCB_CONFIG_WINDOW_X) values[n++] = static_cast<uint32_t>(r->x);
                    if (mask & XCB_CONFIG_WINDOW_Y) values[n++] = static_cast<uint32_t>(r->y);
                    if (mask & XCB_CONFIG_WINDOW_WIDTH) values[n++] = r->width;
                    if (mask & XCB_CONFIG_WINDOW_HEIGHT) values[n++] = r->height;
                    if (mask & XCB_CONFIG_WINDOW_BORDER_WIDTH) values[n++] = r->border_width;
                    if (mask & XCB_CONFIG_WINDOW_SIBLING) values[n++] = r->sibling;
                    if (mask & XCB_CONFIG_WINDOW_STACK_MODE) values[n++] = r->stack_mode;
                    xcb_configure_window(c_, r->window, mask, values);
                    break;
                }
                case XCB_CLIENT_MESSAGE: {
                    auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
                    if (iconify_ && m->type == changeState_ && m->data.data32[0] == 3) {
                        xcb_unmap_window(c_, m->window);
                        SetState(m->window, 3);
                        iconified_ = m->window;
                    }
                    break;
                }
            }
            free(e);
            xcb_flush(c_);
        }
    }

    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_atom_t wmState_ = 0, changeState_ = 0;
    bool iconify_ = false;
    std::atomic<xcb_window_t> iconified_{0};
};

TinyWindowManager g_wm;

// ---- the main window ----

bool Keep(HWND hwnd, const char* name) {
    RECT r{};
    if (!GetWindowRect(hwnd, &r)) return false;
    const std::string base = g_out + "/" + name;
    FILE* f = fopen((base + ".txt").c_str(), "w");
    if (!f) return false;
    fprintf(f, "%d %d %d %d %d\n", IsIconic(hwnd) ? 1 : 0, int(r.left), int(r.top), int(r.right), int(r.bottom));
    fclose(f);
    const std::string grab = "xwd -root -silent -out '" + base + "-root.xwd'";
    return system(grab.c_str()) == 0;
}

LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT client;
            GetClientRect(hwnd, &client);
            const bool iconic = IsIconic(hwnd);
            if (iconic) {
                // As the suite's main windows do: only the icon, in the middle.
                client =
                    RECT{client.right / 2 - 16, client.bottom / 2 - 16, client.right / 2 + 16, client.bottom / 2 + 16};
            }
            HBRUSH fill = CreateSolidBrush(iconic ? kIcon : kFace);
            FillRect(dc, &client, fill);
            DeleteObject(fill);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == kMinimizeButton) ShowWindow(hwnd, SW_MINIMIZE);
            return 0;
        case WM_TIMER:
            KillTimer(hwnd, wParam);
            if (wParam == kPress) {
                HWND button = GetDlgItem(hwnd, kMinimizeButton);
                RECT r{};
                GetWindowRect(button, &r);
                POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
                ScreenToClient(hwnd, &p);
                UserSimulateMouse(hwnd, WM_LBUTTONDOWN, p.x, p.y);
                UserSimulateMouse(hwnd, WM_LBUTTONUP, p.x, p.y);
                SetTimer(hwnd, kSoon, kSoonMs, nullptr);
                SetTimer(hwnd, kPressed, kSettleMs, nullptr);
            } else if (wParam == kSoon) {
                g_kept += Keep(hwnd, "soon");
            } else if (wParam == kPressed) {
                g_kept += Keep(hwnd, "pressed");
                if (g_mode == "iconify") {
                    g_wm.RestoreIconified();
                    SetTimer(hwnd, kRestored, kSettleMs, nullptr);
                } else {
                    PostQuitMessage(0);
                }
            } else if (wParam == kRestored) {
                g_kept += Keep(hwnd, "restored");
                PostQuitMessage(0);
            }
            return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    g_out = argv[1];
    g_mode = argv[2];
    if (g_mode != "none" && !g_wm.Start(g_mode == "iconify")) return 3;
    if (g_mode == "iconify") g_wanted = 3;
    WNDCLASS wc{};
    wc.lpfnWndProc = MainProc;
    wc.lpszClassName = "MinimizeProbe";
    RegisterClass(&wc);
    HWND main = CreateWindowEx(0, "MinimizeProbe", "Minimise probe", WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX, 200, 150,
                               400, 300, nullptr, nullptr, nullptr, nullptr);
    if (!main) return 4;
    CreateWindowEx(0, "Button", "_", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 360, 10, 20, 20, main,
                   reinterpret_cast<HMENU>(static_cast<intptr_t>(kMinimizeButton)), nullptr, nullptr);
    ShowWindow(main, SW_SHOW);
    SetTimer(main, kPress, 1000, nullptr);
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    DestroyWindow(main);
    return g_kept == g_wanted ? 0 : 5;
}

// Minimising on an X display: only a window manager iconifies windows.
#include "host.h"

#include <QGuiApplication>
#include <QTimer>

#include "x11.h"

#include <cstring>

namespace {

constexpr int kConfirmMs = 1000;  // ample for a window manager to take a window off the screen
constexpr uint32_t kIconicState = 3;

using user::detail::XcbConnection;
template <class T>
using Reply = user::detail::XcbReply<T>;

// A window manager is the one client that redirects the requests of the root's
// children; without one an iconify request (WM_CHANGE_STATE) reaches nobody.
bool HasWindowManager(xcb_connection_t* c) {
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it)) {
        Reply<xcb_get_window_attributes_reply_t> attr(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, it.data->root), nullptr), &free);
        if (attr && (attr->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT)) return true;
    }
    return false;
}

// Still viewable and not in the iconic state the window manager sets when it
// takes a window off the screen.
bool LeftOnScreen(xcb_connection_t* c, xcb_window_t window) {
    static const char kName[] = "WM_STATE";
    auto atomCookie = xcb_intern_atom(c, 0, sizeof kName - 1, kName);
    auto attrCookie = xcb_get_window_attributes(c, window);
    Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(c, atomCookie, nullptr), &free);
    Reply<xcb_get_window_attributes_reply_t> attr(xcb_get_window_attributes_reply(c, attrCookie, nullptr), &free);
    if (!atom || !attr || attr->map_state != XCB_MAP_STATE_VIEWABLE) return false;
    Reply<xcb_get_property_reply_t> state(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom->atom, atom->atom, 0, 1), nullptr), &free);
    uint32_t value = 0;
    if (state && state->format == 32 && xcb_get_property_value_length(state.get()) >= 4)
        memcpy(&value, xcb_get_property_value(state.get()), 4);
    return value != kIconicState;
}

}  // namespace

namespace user::detail {

xcb_connection_t* XcbConnection() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

bool DesktopCanMinimize() {
    xcb_connection_t* c = XcbConnection();
    return !c || HasWindowManager(c);  // other platforms keep window states themselves
}

void ConfirmMinimized(HWND hwnd, QWidget* widget) {
    xcb_connection_t* c = XcbConnection();
    if (!c) return;
    // Some window managers keep every window on screen and ignore the request.
    QTimer::singleShot(kConfirmMs, widget, [hwnd, widget, c] {
        if (!IsIconic(hwnd) || !(widget->windowState() & Qt::WindowMinimized)) return;
        if (LeftOnScreen(c, static_cast<xcb_window_t>(widget->winId()))) ShowWindow(hwnd, SW_RESTORE);
    });
}

}  // namespace user::detail

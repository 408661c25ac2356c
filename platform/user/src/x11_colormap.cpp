// Windows on an X display draw through the screen's default colormap.
#include "host.h"

#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QWindow>

#include "x11.h"

namespace {

// Qt gives every window a private colormap, even for the screen's own visual, and
// with no window manager nobody installs it. Grabs that read the screen colormap by
// colormap (xwd) then read a window lying wholly over another of the same colormap
// through the one below, and get black. A window of the root's visual needs no
// colormap of its own: it takes the one that is always installed.
void AdoptDefaultColormap(xcb_connection_t* c, xcb_window_t window) {
    auto attrCookie = xcb_get_window_attributes(c, window);
    auto geomCookie = xcb_get_geometry(c, window);
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> attr(
        xcb_get_window_attributes_reply(c, attrCookie, nullptr), &free);
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> geom(xcb_get_geometry_reply(c, geomCookie, nullptr),
                                                                    &free);
    if (!attr || !geom) return;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it)) {
        const xcb_screen_t* screen = it.data;
        if (screen->root != geom->root) continue;
        if (screen->root_visual != attr->visual || attr->colormap == screen->default_colormap) return;
        const uint32_t colormap = screen->default_colormap;
        xcb_change_window_attributes(c, window, XCB_CW_COLORMAP, &colormap);
        xcb_flush(c);
        return;
    }
}

class ColormapFilter : public QObject {
public:
    ColormapFilter(QObject* parent, xcb_connection_t* c) : QObject(parent), c_(c) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::PlatformSurface ||
            static_cast<QPlatformSurfaceEvent*>(e)->surfaceEventType() != QPlatformSurfaceEvent::SurfaceCreated)
            return false;
        auto* window = qobject_cast<QWindow*>(o);
        if (window && window->type() != Qt::ForeignWindow)
            AdoptDefaultColormap(c_, static_cast<xcb_window_t>(window->winId()));
        return false;
    }

private:
    xcb_connection_t* c_;
};

}  // namespace

namespace user::detail {

void UseDefaultColormaps(QGuiApplication* app) {
    if (xcb_connection_t* c = XcbConnection()) app->installEventFilter(new ColormapFilter(app, c));
}

}  // namespace user::detail

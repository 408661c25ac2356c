// System metrics, system colours and their brushes.
#include "internal.h"
#include "user/test_hooks.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstring>

using namespace user::detail;

namespace {
struct Rgb {
    BYTE r, g, b;
};
// The classic desktop scheme, indexed by COLOR_*.
constexpr Rgb kSysColors[31] = {
    {200, 200, 200}, {0, 0, 0},      {153, 180, 209}, {191, 205, 219}, {240, 240, 240}, {255, 255, 255},
    {100, 100, 100}, {0, 0, 0},      {0, 0, 0},       {0, 0, 0},       {180, 180, 180}, {244, 247, 252},
    {171, 171, 171}, {51, 153, 255}, {255, 255, 255}, {240, 240, 240}, {160, 160, 160}, {109, 109, 109},
    {0, 0, 0},       {67, 78, 84},   {255, 255, 255}, {105, 105, 105}, {227, 227, 227}, {0, 0, 0},
    {255, 255, 225}, {0, 0, 0},      {0, 102, 204},   {185, 209, 234}, {215, 228, 242}, {51, 153, 255},
    {240, 240, 240},
};

// A default QSize is invalid, so there is no override until UserSetScreenSize stores one.
QSize g_screenOverride;

// An override wins over the real primary screen, which wins over the fixed virtual size. The
// screen is only asked for once the application exists and is not offscreen.
QSize ScreenSize() {
    if (g_screenOverride.isValid()) return g_screenOverride;
    if (EnsureApp() && !OnOffscreenPlatform())
        if (QScreen* s = QGuiApplication::primaryScreen()) return s->geometry().size();
    // Offscreen the desktop is a virtual one of a common size.
    return QSize(1920, 1080);
}
}  // namespace

DWORD GetSysColor(int index) {
    if (index < 0 || index >= 31) return 0;
    const Rgb& c = kSysColors[index];
    // RGB puts red in the lowest byte, so entry 13, {51, 153, 255}, becomes 0x00FF9933. An index
    // out of range gives 0, which a caller cannot tell from black.
    return RGB(c.r, c.g, c.b);
}

HBRUSH GetSysColorBrush(int index) {
    static HBRUSH brushes[31] = {};
    static std::once_flag once;
    // The first call makes all 31 brushes, whatever index it asks for, and call_once holds back
    // other threads until the table is complete. Later calls hand out the same shared handles.
    std::call_once(once, [] {
        for (int i = 0; i < 31; ++i) {
            auto* b = new BrushObj;
            b->style = BS_SOLID;
            b->color = GetSysColor(i);
            b->sysColor = i;
            b->stock = true;
            brushes[i] = static_cast<HBRUSH>(AddObject(b));
        }
    });
    return index >= 0 && index < 31 ? brushes[index] : nullptr;
}

// Screen sizes are worked out afresh on each call; the other metrics are constants. An unknown
// index gives 0.
int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXSCREEN:
        case SM_CXFULLSCREEN:
        case SM_CXMAXIMIZED:
        case SM_CXVIRTUALSCREEN:
            return ScreenSize().width();
        case SM_CYSCREEN:
        case SM_CYMAXIMIZED:
        case SM_CYVIRTUALSCREEN:
            return ScreenSize().height();
        case SM_CYFULLSCREEN:
            // The 40 pixels match what SPI_GETWORKAREA takes off the bottom, so 1080 becomes 1040
            // in both; change them together.
            return ScreenSize().height() - 40;
        case SM_CXVSCROLL:
        case SM_CYHSCROLL:
        case SM_CYVSCROLL:
        case SM_CXHSCROLL:
        case SM_CYVTHUMB:
        case SM_CXHTHUMB:
            return 17;
        case SM_CYCAPTION:
            return 22;
        case SM_CXBORDER:
        case SM_CYBORDER:
            return 1;
        case SM_CXDLGFRAME:
        case SM_CYDLGFRAME:
            return 3;
        case SM_CXFRAME:
        case SM_CYFRAME:
            return 4;
        case SM_CXEDGE:
        case SM_CYEDGE:
            return 2;
        case SM_CXICON:
        case SM_CYICON:
        case SM_CXCURSOR:
        case SM_CYCURSOR:
            return 32;
        case SM_CXSMICON:
        case SM_CYSMICON:
            return 16;
        case SM_CYMENU:
            return 20;
        case SM_MOUSEPRESENT:
            return 1;
        case SM_CXMIN:
            return 112;
        case SM_CYMIN:
            return 27;
        case SM_CXDOUBLECLK:
        case SM_CYDOUBLECLK:
            return 4;
        case SM_CXDRAG:
        case SM_CYDRAG:
            return 4;
        // One monitor is reported whatever is attached, in keeping with the virtual screen
        // metrics, which return the size of the one screen.
        case SM_CMONITORS:
            return 1;
    }
    return 0;
}

// The last argument is ignored. An action not listed here returns FALSE and leaves data alone.
BOOL SystemParametersInfo(UINT action, UINT param, PVOID data, UINT) {
    switch (action) {
        case SPI_GETWORKAREA:
            if (!data) return FALSE;
            *static_cast<RECT*>(data) = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) - 40};
            return TRUE;
        case SPI_GETSCREENSAVEACTIVE:
            if (!data) return FALSE;
            *static_cast<BOOL*>(data) = ScreenSaverActive();
            return TRUE;
        case SPI_SETSCREENSAVEACTIVE:
            // Here the value travels in param, and any nonzero number turns the saver on; data is
            // not read.
            SetScreenSaverActive(param != 0);
            return TRUE;
    }
    return FALSE;
}

// The new size shows at the next query, and no window is told of it here. A negative width or
// height makes the size invalid, which brings back the normal lookup.
void UserSetScreenSize(int width, int height) { g_screenOverride = QSize(width, height); }

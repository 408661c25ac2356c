#pragma once
// What the user layer's source files share: the window table, the thread
// queues and the GDI objects. Qt appears only below platform/user/src.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRegion>

class QPainter;

#include "user/user.h"
#include "user/test_hooks.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QWidget;
class HostWidget;

namespace user::detail {

// ---- application and threads ----
// Makes the process's QApplication on first use; the thread that does so is the GUI thread.
bool EnsureApp();
// Whether windows are drawn offscreen (tests), where nobody can answer a shown dialog.
bool OnOffscreenPlatform();
// Whether `path` names an existing folder.
bool IsFolder(const std::string& path);
// The screen saver and display inhibit (power.cpp): the state SPI_ answers, and
// turning the screen saver off or on again.
BOOL ScreenSaverActive();
void SetScreenSaverActive(bool active);
bool IsGuiThread();
DWORD CurrentThreadId();
DWORD Now();  // milliseconds, the message time base

// The steps tests queue for a shown dialog (the file dialog, the folder chooser),
// taken one at a time while it runs.
template <class Step>
class StepQueue {
public:
    void Push(Step step) {
        std::lock_guard<std::mutex> g(lock_);
        steps_.push_back(std::move(step));
    }
    bool Take(Step* step) {
        std::lock_guard<std::mutex> g(lock_);
        if (steps_.empty()) return false;
        *step = std::move(steps_.front());
        steps_.pop_front();
        return true;
    }
    bool Empty() {
        std::lock_guard<std::mutex> g(lock_);
        return steps_.empty();
    }

private:
    std::mutex lock_;
    std::deque<Step> steps_;
};

// ---- window classes ----
struct WndClass {
    std::string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int clsExtra = 0;
    int wndExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    HICON iconSm = nullptr;
    std::vector<uint8_t> extra;
    bool system = false;
};
std::shared_ptr<WndClass> FindClass(const char* name, HINSTANCE instance);
void RegisterSystemClasses();
// Calls the creation hooks of the calling thread, newest first; false when one refuses.
bool CallCbtHooks(int code, HWND hwnd, CREATESTRUCT* cs);

// ---- windows ----
struct Window {
    HWND handle = nullptr;
    std::shared_ptr<WndClass> cls;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    LONG_PTR id = 0;
    LONG_PTR userData = 0;
    HINSTANCE instance = nullptr;
    std::vector<uint8_t> extra;
    std::string text;
    HWND parent = nullptr;
    HWND owner = nullptr;
    std::vector<HWND> children;  // z-order, topmost first
    RECT rect{};                 // in the parent's client coordinates (screen for top-level windows)
    DWORD threadId = 0;
    HostWidget* widget = nullptr;  // top-level windows that have been shown
    QImage surface;                // the window's pixels
    QRegion update;                // invalid area, client coordinates
    bool eraseNeeded = false;
    bool hasRegion = false;
    QRegion region;  // window region, window coordinates
    bool destroying = false;
    bool redrawOff = false;
    std::map<std::string, HANDLE> props;
    std::shared_ptr<void> control;      // state of a built-in control or dialog
    const void* controlKind = nullptr;  // which state type `control` holds
    HFONT font = nullptr;               // WM_SETFONT of built-in classes and dialogs
    HCURSOR cursorOverride = nullptr;
    std::shared_ptr<void> flatScroll;  // flat scroll bar state (InitializeFlatSB)
};

// The one lock over the window table and every window's fields. Never held
// while a window procedure runs.
std::recursive_mutex& Lock();
Window* Find(HWND hwnd);        // under Lock()
Window* FindOrFail(HWND hwnd);  // sets ERROR_INVALID_WINDOW_HANDLE
std::vector<HWND> TopLevelWindows();
std::vector<HWND> AllWindows();
// Origin of a window's client area in screen coordinates (under Lock()).
POINT ScreenOrigin(Window* w);
bool IsVisibleChain(Window* w);
HWND TopLevelOf(HWND hwnd);

// ---- queues ----
struct SentMessage {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result = 0;
    bool done = false;
    bool abandoned = false;
    bool fromOtherProcess = false;  // relayed by the window directory
    struct ThreadQueue* sender = nullptr;
};

// A posted message and whether the window directory relayed it from another process.
struct QueuedMessage : MSG {
    QueuedMessage(const MSG& m, bool other = false) : MSG(m), fromOtherProcess(other) {}
    bool fromOtherProcess;
};

struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT interval;
    TIMERPROC proc;
    DWORD due;
};

struct ThreadQueue {
    DWORD threadId = 0;
    std::mutex m;
    std::condition_variable cv;
    std::deque<QueuedMessage> posted;
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::vector<Timer> timers;
    bool quit = false;
    int quitCode = 0;
    bool alive = true;
    bool gui = false;
    std::map<UINT, std::deque<uint32_t>> pendingChars;  // text of the untranslated key-downs of each virtual key
    HWND focus = nullptr;
    HWND capture = nullptr;
    HWND active = nullptr;
    MSG current{};
    bool takenFromOtherProcess = false;    // of the message Take removed last
    bool currentFromOtherProcess = false;  // of `current`
};
ThreadQueue* QueueOf(DWORD threadId, bool create);
ThreadQueue* MyQueue();
void Wake(ThreadQueue* q);
void PostInput(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void ProcessIncomingSends(ThreadQueue* q);
void RemoveTimersOf(HWND hwnd);
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// ---- the window directory (other processes' windows) ----
void DirectoryChanged();         // republishes this process's top-level windows
bool IsRemoteWindow(HWND hwnd);  // a window of another live process of the suite
bool RemotePost(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
bool RemoteSend(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT timeoutMs, LRESULT* result);
bool RemoteActivate(HWND hwnd);
bool RemoteText(HWND hwnd, std::string* text);
// While set on a thread, what it posts or sends is marked as coming from another
// process (the directory's listener sets it around each relayed request).
void SetRelayingForOtherProcess(bool relaying);

// ---- painting and widgets ----
void ScheduleRepaint(HWND hwnd);              // asks the top-level widget to refresh
void ScheduleRepaintWithin(HWND hwnd);        // the same for the window's own area: its pixels changed
void PaintPending(HWND hwnd, bool children);  // sends WM_PAINT where needed
QImage Compose(HWND hwnd);                    // the window with its children and regions
void ComposeOnto(QPainter& p, HWND hwnd);     // the same, drawn straight onto a painter
void SyncWidget(HWND hwnd);                   // geometry, visibility, mask, minimised state of a top-level widget
// Puts a window into or out of the minimised state: its flag, WM_SIZE, a repaint, and
// for a top-level window the request to the desktop.
void SetMinimized(HWND hwnd, bool minimized);
// Whether the desktop can minimise top-level windows (an X display needs a window manager).
bool DesktopCanMinimize();
void DestroyWidget(Window* w);
void ResizeSurface(Window* w);
void SetCursorShape(HCURSOR cursor);
void FlushGraveyard();  // deletes widgets of destroyed windows once no handler runs

// ---- GDI objects ----
struct GdiObject {
    DWORD type;
    bool stock = false;
    explicit GdiObject(DWORD t) : type(t) {}
    virtual ~GdiObject() = default;
};

struct PenObj : GdiObject {
    PenObj() : GdiObject(OBJ_PEN) {}
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
    bool dcPen = false;
};

struct BitmapObj;
struct BrushObj : GdiObject {
    BrushObj() : GdiObject(OBJ_BRUSH) {}
    int style = BS_SOLID;
    COLORREF color = 0;
    int hatch = 0;
    QImage pattern;  // BS_PATTERN / BS_DIBPATTERN
    bool monoPattern = false;
    int sysColor = -1;  // brushes of GetSysColorBrush follow the system colour
    bool dcBrush = false;
};

struct FontObj : GdiObject {
    FontObj() : GdiObject(OBJ_FONT) {}
    LOGFONT lf{};
    QFont font;
};

struct BitmapObj : GdiObject {
    BitmapObj() : GdiObject(OBJ_BITMAP) {}
    ~BitmapObj() override;
    QImage image;  // Format_RGB32 working pixels
    int bitsPixel = 32;
    bool mono = false;
    // DIB sections: the caller-visible bits in DIB layout.
    bool dib = false;
    uint8_t* bits = nullptr;
    BITMAPINFOHEADER header{};
    std::vector<RGBQUAD> colors;
    HDC selectedInto = nullptr;
    void pull();  // DIB bits -> image
    void push();  // image -> DIB bits
    int stride() const;
};

struct RegionObj : GdiObject {
    RegionObj() : GdiObject(OBJ_REGION) {}
    QRegion rgn;
};

struct PaletteObj : GdiObject {
    PaletteObj() : GdiObject(OBJ_PAL) {}
    std::vector<PALETTEENTRY> entries;
};

HGDIOBJ AddObject(GdiObject* object);
GdiObject* GetGdi(HGDIOBJ handle, DWORD type = 0);
inline BitmapObj* GetBitmap(HBITMAP h) { return static_cast<BitmapObj*>(GetGdi(h, OBJ_BITMAP)); }
inline RegionObj* GetRegion(HRGN h) { return static_cast<RegionObj*>(GetGdi(h, OBJ_REGION)); }
inline BrushObj* GetBrush(HBRUSH h) { return static_cast<BrushObj*>(GetGdi(h, OBJ_BRUSH)); }
inline PenObj* GetPen(HPEN h) { return static_cast<PenObj*>(GetGdi(h, OBJ_PEN)); }
inline FontObj* GetFont(HFONT h) { return static_cast<FontObj*>(GetGdi(h, OBJ_FONT)); }
HRGN NewRegion(const QRegion& region);
QRegion RegionOf(HRGN h);

QColor ToQColor(COLORREF c);
inline COLORREF FromRgb32(uint32_t p) { return RGB((p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff); }
inline uint32_t ToRgb32(COLORREF c) {
    return 0xff000000u | (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}
QFont MakeQFont(const LOGFONT& lf);
HFONT DefaultGuiFont();

// ---- device contexts ----
struct DCState {
    HPEN pen;
    HBRUSH brush;
    HFONT font;
    HBITMAP bitmap;
    HPALETTE palette;
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = OPAQUE;
    int stretchMode = BLACKONWHITE;
    int polyFill = ALTERNATE;
    int rop2 = R2_COPYPEN;
    UINT textAlign = 0;
    POINT brushOrg{0, 0};
    POINT viewport{0, 0};
    POINT windowOrg{0, 0};
    POINT pos{0, 0};
    bool hasClip = false;
    QRegion clip;  // device coordinates
    COLORREF dcBrushColor = 0xFFFFFF;
    COLORREF dcPenColor = 0;
};

struct DCObj {
    enum Kind { WindowDC, MemoryDC, ScreenDC } kind = MemoryDC;
    HWND hwnd = nullptr;
    bool paint = false;
    QRegion limit;  // what the DC may touch besides its own clip (paint region); empty = whole surface
    bool hasLimit = false;
    DCState s;
    std::vector<DCState> saved;
};
DCObj* GetDC_(HDC dc);
// The image a DC draws into (nullptr for none); call Done after drawing.
QImage* Target(DCObj* dc, BitmapObj** bitmap = nullptr);
void Done(DCObj* dc);
QRegion EffectiveClip(DCObj* dc, const QImage& target);
HDC NewWindowDC(HWND hwnd, bool paint, const QRegion& limit);
void FreeDC(HDC dc);
void ReleaseBitmapSelection(BitmapObj* bitmap);

// Brush filling of a region of a target, with the DC's brush origin.
void FillWithBrush(QImage& img, const QRegion& area, BrushObj* brush, POINT brushOrg, COLORREF dcBrush);

// ---- text ----
std::string Utf8(const char* text, int length);
int DrawTextImpl(HDC dc, const std::string& text, LPRECT rect, UINT format);

// ---- built-in controls ----
LRESULT CALLBACK ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ComboBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ProgressProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TrackbarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK UpDownProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ToolTipProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TreeViewProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK DialogClassProc(HWND, UINT, WPARAM, LPARAM);

// The state of type T kept with a window, made on first use; NULL when the
// window is gone or keeps a state of another type (a procedure of one class
// put on a window of another).
template <class T>
T* ControlState(HWND hwnd) {
    static const char kind = 0;
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = Find(hwnd);
    if (!w) return nullptr;
    if (!w->control) {
        w->control = std::make_shared<T>();
        w->controlKind = &kind;
    }
    return w->controlKind == &kind ? static_cast<T*>(w->control.get()) : nullptr;
}

}  // namespace user::detail

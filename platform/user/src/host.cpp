// The Qt widgets behind top-level windows: showing them, and turning the
// desktop's pointer and keyboard events into window messages.
#include "host.h"
#include "icons_internal.h"
#include "ole_drop.h"

#include "com/oleidl.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QStyleHints>
#include <QWindow>
#include <QtTest/qtestkeyboard.h>
#include <QtTest/qtestmouse.h>

#include <array>

using namespace user::detail;

namespace {
// Counted from QEvent::User, so it cannot clash with Qt's own event types.
constexpr QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::User + 611);
Pump* g_pump = nullptr;
// How many HostWidget handlers are on the stack. It is a count and not a flag because a handler
// can send messages that lead to another handler. Widgets are deleted only while it is zero.
int g_handlerDepth = 0;
// Widgets already hidden and cut loose from their Window, waiting for a moment when no handler is
// running.
std::vector<HostWidget*> g_graveyard;
// One byte per virtual key: 0x80 is set while the key is down, and bit 0 is the toggle bit that
// GetKeyState reports.
std::array<std::atomic<uint8_t>, 256> g_keys{};
// The last pointer position in screen coordinates, written by DeliverMouse and SetCursorPos.
POINT g_cursor{0, 0};

struct HandlerScope {
    HandlerScope() { ++g_handlerDepth; }
    ~HandlerScope() { --g_handlerDepth; }
};

// Qt's keys and the virtual keys they are, in both directions: the first row of a
// key wins, so Tab and Return come before their aliases.
constexpr std::pair<int, UINT> kKeys[] = {
    {Qt::Key_Backspace, VK_BACK},   {Qt::Key_Tab, VK_TAB},       {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Return, VK_RETURN},    {Qt::Key_Enter, VK_RETURN},  {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL},  {Qt::Key_Alt, VK_MENU},      {Qt::Key_Pause, VK_PAUSE},
    {Qt::Key_CapsLock, VK_CAPITAL}, {Qt::Key_Escape, VK_ESCAPE}, {Qt::Key_Space, VK_SPACE},
    {Qt::Key_PageUp, VK_PRIOR},     {Qt::Key_PageDown, VK_NEXT}, {Qt::Key_End, VK_END},
    {Qt::Key_Home, VK_HOME},        {Qt::Key_Left, VK_LEFT},     {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},      {Qt::Key_Down, VK_DOWN},     {Qt::Key_Insert, VK_INSERT},
    {Qt::Key_Delete, VK_DELETE},    {Qt::Key_Help, VK_HELP},     {Qt::Key_Asterisk, VK_MULTIPLY},
    {Qt::Key_Plus, VK_ADD},         {Qt::Key_Minus, 0xBD},       {Qt::Key_Minus, VK_SUBTRACT},
    {Qt::Key_Period, 0xBE},         {Qt::Key_Comma, 0xBC},       {Qt::Key_Slash, 0xBF},
};

// Letters and digits have the same codes in Qt as in virtual keys, so they pass straight through.
// The table is tried next, and its first matching row decides: Key_Minus gives 0xBD, not
// VK_SUBTRACT. A key not found there takes its code from its text, and 0 makes DeliverKey drop the
// event.
UINT VirtualKey(int key, const QString& text) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<UINT>(key);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<UINT>(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return VK_F1 + static_cast<UINT>(key - Qt::Key_F1);
    for (auto& [qt, vk] : kKeys)
        if (qt == key) return vk;
    if (!text.isEmpty()) return text.at(0).toUpper().unicode() & 0xFF;
    return 0;
}

WPARAM MouseFlags(Qt::MouseButtons b, Qt::KeyboardModifiers m) {
    WPARAM f = 0;
    if (b & Qt::LeftButton) f |= MK_LBUTTON;
    if (b & Qt::RightButton) f |= MK_RBUTTON;
    if (b & Qt::MiddleButton) f |= MK_MBUTTON;
    if (m & Qt::ShiftModifier) f |= MK_SHIFT;
    if (m & Qt::ControlModifier) f |= MK_CONTROL;
    return f;
}

// A down call sets 0x80 and flips the toggle bit; an up call clears 0x80 and keeps the toggle.
// Starting at 0x00, down, up, down, up gives 0x81, 0x01, 0x80, 0x00.
void SetKey(UINT vk, bool down) {
    if (vk > 255) return;
    uint8_t v = g_keys[vk].load();
    g_keys[vk] = down ? uint8_t(0x80 | ((v & 1) ^ 1)) : uint8_t(v & 1);
}

// The deepest visible, enabled window under a point of a top-level window.
HWND HitChild(HWND hwnd, POINT p /* client coordinates of hwnd */, POINT* local) {
    // The lock is taken again at each level of the recursion, so it has to be recursive.
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = Find(hwnd);
    if (!w) return nullptr;
    // The first child that contains the point wins, so the order of the list settles which of two
    // overlapping siblings gets the input. Being enabled is not tested here; DeliverMouse checks
    // that for the target and its parents.
    for (HWND c : w->children) {
        Window* cw = Find(c);
        if (!cw || !(cw->style & WS_VISIBLE)) continue;
        // A child's rectangle is relative to its parent: with p at (50,40) and the child at
        // (30,25), q is (20,15). The right and bottom edges are outside, so a child 10 wide takes
        // x from 0 to 9.
        QPoint q(p.x - cw->rect.left, p.y - cw->rect.top);
        if (q.x() < 0 || q.y() < 0 || q.x() >= cw->rect.right - cw->rect.left ||
            q.y() >= cw->rect.bottom - cw->rect.top)
            continue;
        // The region is in the child's own coordinates. A point cut away by it falls through to
        // the siblings later in the list, or to the parent.
        if (cw->hasRegion && !cw->region.contains(q)) continue;
        return HitChild(c, POINT{q.x(), q.y()}, local);
    }
    *local = p;
    return hwnd;
}
}  // namespace

// ---- the pump ----

namespace user::detail {

Pump::Pump() {
    // Each ArmTimer call gives one timeout. The precise type matters because Qt's default coarse
    // timer may be off by about 5 percent.
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
}

Pump* Pump::Instance() {
    // Only the GUI thread creates the pump, because a QObject gets its events in the thread that
    // made it. Another thread gets null until that has happened.
    if (!g_pump && IsGuiThread()) g_pump = new Pump;
    return g_pump;
}

void Pump::WakeSoon() {
    // Many wakes before the event is handled post just one event. postEvent may be called from any
    // thread, and Qt takes ownership of the event.
    if (!pending_.exchange(true)) QCoreApplication::postEvent(this, new QEvent(kWakeEvent));
}

// QTimer takes a signed int, so longer waits are cut to 0x7FFFFFFF ms, about 24.8 days. Starting a
// running timer restarts it, so the latest call replaces the earlier wait.
void Pump::ArmTimer(DWORD ms) { timer_.start(static_cast<int>(std::min<DWORD>(ms, 0x7FFFFFFF))); }

bool Pump::event(QEvent* e) {
    if (e->type() == kWakeEvent) {
        // Cleared before the sends are processed: a wake that arrives during the processing then
        // posts a new event. Cleared afterwards, that wake would be lost.
        pending_ = false;
        ProcessIncomingSends(MyQueue());
        return true;
    }
    return QObject::event(e);
}

namespace {

// Asks the top-level window's widget to refresh `area` (all of it when empty), from
// any thread.
void UpdateWidget(HWND top, QRect area) {
    // Captures the handle, not the Window, because a queued call may run after the window is gone.
    // Finding it again under the lock turns that case into a no-op.
    auto run = [top, area] {
        std::lock_guard<std::recursive_mutex> g(Lock());
        Window* w = Find(top);
        if (!w || !w->widget) return;
        if (area.isEmpty()) w->widget->update();
        else w->widget->update(area);
    };
    // Widgets may be touched only on the GUI thread, so other threads queue the call there. With
    // no application object the request is dropped.
    if (IsGuiThread()) run();
    else if (QCoreApplication::instance())
        QMetaObject::invokeMethod(QCoreApplication::instance(), run, Qt::QueuedConnection);
}

QRect SizeOf(const Window* w) {
    return QRect(0, 0, int(w->rect.right - w->rect.left), int(w->rect.bottom - w->rect.top));
}

}  // namespace

void ScheduleRepaint(HWND hwnd) {
    if (HWND top = TopLevelOf(hwnd)) UpdateWidget(top, QRect());
}

void ScheduleRepaintWithin(HWND hwnd) {
    HWND top = nullptr;
    QRect area;
    {
        std::lock_guard<std::recursive_mutex> g(Lock());
        Window* w = Find(hwnd);
        if (!w) return;
        // The window's rectangle in its top-level window, cut by every ancestor.
        area = SizeOf(w);
        // Example: a 40x20 child at (90,10) in a 100x50 parent becomes (90,10) 40x20 and is cut to
        // (90,10) 10x20. The offset comes from w before the loop steps up to p, so each pass moves
        // the area into the next parent's coordinates.
        for (Window* p; (w->style & WS_CHILD) && (p = Find(w->parent)); w = p)
            area = area.translated(w->rect.left, w->rect.top) & SizeOf(p);
        // The loop has climbed to the window without a parent to follow, and that is the one with
        // the widget.
        top = w->handle;
    }
    // A fully clipped window must stop here, because UpdateWidget takes an empty area to mean the
    // whole widget.
    if (!area.isEmpty()) UpdateWidget(top, area);
}

void DestroyWidget(Window* w) {
    if (!w->widget) return;
    HostWidget* widget = w->widget;
    // Unlinked before hide(), which can set off event handlers; code that looks up the window then
    // finds no widget to use.
    w->widget = nullptr;
    widget->hide();
    // Deleted at the next safe point: a widget may be inside one of its own handlers.
    g_graveyard.push_back(widget);
    // With no handler running, this deletes the widget at once, along with those left from earlier
    // calls. Otherwise they stay for FlushGraveyard or a later DestroyWidget.
    if (g_handlerDepth == 0) {
        for (HostWidget* h : g_graveyard) delete h;
        g_graveyard.clear();
    }
}

void FlushGraveyard() {
    if (g_handlerDepth != 0 || g_graveyard.empty() || !IsGuiThread()) return;
    // The list is swapped out first, so a widget added while the old ones are being deleted goes
    // into a fresh vector and does not disturb the loop.
    std::vector<HostWidget*> dead;
    dead.swap(g_graveyard);
    for (HostWidget* h : dead) delete h;
}

// Brings the widget in line with the Window record: visibility, title, geometry, region and
// minimised state. Off the GUI thread it queues itself there and returns, so such a caller cannot
// count on the widget being up to date afterwards. Child windows are skipped, as they have no
// widget of their own.
void SyncWidget(HWND hwnd) {
    if (!IsGuiThread()) {
        if (QCoreApplication::instance())
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [hwnd] { SyncWidget(hwnd); }, Qt::QueuedConnection);
        return;
    }
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = Find(hwnd);
    if (!w || (w->style & WS_CHILD)) return;
    bool visible = (w->style & WS_VISIBLE) != 0;
    // A window that has not been shown yet gets no widget; one that has keeps its widget, hidden,
    // for the next show.
    if (!visible) {
        if (w->widget) w->widget->hide();
        return;
    }
    if (!w->widget) {
        // The window flags are worked out once, when the widget is made. Later syncs do not look
        // at the caption, tool or topmost styles again.
        w->widget = new HostWidget(hwnd);
        Qt::WindowFlags flags = Qt::Window;
        // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME. Both must be compared, or a
        // window with just a border would count as having a caption.
        if ((w->style & WS_CAPTION) != WS_CAPTION) flags |= Qt::FramelessWindowHint;
        if (w->exStyle & WS_EX_TOOLWINDOW) flags = (flags & ~Qt::Window) | Qt::Tool;
        if (w->exStyle & WS_EX_TOPMOST) flags |= Qt::WindowStaysOnTopHint;
        // Assigns rather than adds, so a tooltip drops the flags gathered above.
        if (w->cls->name == "tooltips_class32") flags = Qt::ToolTip | Qt::FramelessWindowHint;
        w->widget->setWindowFlags(flags);
        // The two attributes stop Qt from filling the background first, so paintEvent has to cover
        // the area itself.
        w->widget->setAttribute(Qt::WA_OpaquePaintEvent);
        w->widget->setAttribute(Qt::WA_NoSystemBackground);
        // Without tracking, Qt reports moves only while a button is held, and there would be no
        // WM_MOUSEMOVE for plain hovering.
        w->widget->setMouseTracking(true);
        w->widget->setFocusPolicy(Qt::StrongFocus);
        ApplyWindowIcon(w);
    }
    HostWidget* widget = w->widget;
    // The calls below can raise move and resize events. While this is set, moveEvent and
    // resizeEvent ignore them, so the window's own geometry is not reported back to it as a change
    // by the desktop.
    widget->applyingGeometry = true;
    widget->setWindowTitle(QString::fromUtf8(w->text.c_str()));
    widget->setGeometry(w->rect.left, w->rect.top, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top);
    if (w->hasRegion) widget->setMask(w->region);
    else widget->clearMask();
    const bool minimize = (w->style & WS_MINIMIZE) != 0;
    const Qt::WindowStates state = widget->windowState();
    const bool asked = minimize != ((state & Qt::WindowMinimized) != 0);
    // Flips the minimised bit alone and leaves others, such as maximised, as they are. The flip is
    // right because `asked` means the two sides differ.
    if (asked) widget->setWindowState(state ^ Qt::WindowMinimized);
    widget->show();
    widget->applyingGeometry = false;
    widget->update();
    if (asked && minimize) ConfirmMinimized(hwnd, widget);
}

void SetCursorShape(HCURSOR cursor) {
    if (!IsGuiThread()) return;
    static const std::pair<uintptr_t, Qt::CursorShape> shapes[] = {
        {32512, Qt::ArrowCursor},     {32513, Qt::IBeamCursor},     {32514, Qt::WaitCursor},
        {32515, Qt::CrossCursor},     {32516, Qt::UpArrowCursor},   {32642, Qt::SizeFDiagCursor},
        {32643, Qt::SizeBDiagCursor}, {32644, Qt::SizeHorCursor},   {32645, Qt::SizeVerCursor},
        {32646, Qt::SizeAllCursor},   {32648, Qt::ForbiddenCursor}, {32649, Qt::PointingHandCursor},
        {32650, Qt::BusyCursor},      {32651, Qt::WhatsThisCursor},
    };
    // A handle that is not in the table, null included, shows as the arrow.
    Qt::CursorShape shape = Qt::ArrowCursor;
    for (auto& [id, s] : shapes)
        if (reinterpret_cast<uintptr_t>(cursor) == id) shape = s;
    HWND top = nullptr;
    // The window holding the capture comes before the active one. If neither gives a top-level
    // window, every widget gets the shape below.
    if (ThreadQueue* q = MyQueue()) top = TopLevelOf(q->capture ? q->capture : q->active);
    for (HWND h : TopLevelWindows()) {
        std::lock_guard<std::recursive_mutex> g(Lock());
        Window* w = Find(h);
        if (w && w->widget && (!top || h == top || w->widget->underMouse())) w->widget->setCursor(QCursor(shape));
    }
}

}  // namespace user::detail

// ---- the widget ----

HostWidget::HostWidget(HWND hwnd) : hwnd_(hwnd) { setAcceptDrops(true); }

void HostWidget::paintEvent(QPaintEvent*) {
    HandlerScope scope;
    // A widget in the graveyard outlives its window, which is why the handlers check the handle
    // before using it.
    if (!IsWindow(hwnd_)) return;
    QPainter p(this);
    ComposeOnto(p, hwnd_);
}

// Records the pointer and button state, picks the target window, and posts the message to it.
// `pos` is in this widget's client coordinates. The state is recorded first, so it stays right
// even when the message is then dropped.
void HostWidget::DeliverMouse(UINT kind, QPoint pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    if (!IsWindow(hwnd_)) return;
    POINT screen{pos.x(), pos.y()};
    ClientToScreen(hwnd_, &screen);
    g_cursor = screen;
    if (kind == WM_LBUTTONDOWN || kind == WM_LBUTTONDBLCLK) SetKey(VK_LBUTTON, true);
    if (kind == WM_LBUTTONUP) SetKey(VK_LBUTTON, false);
    if (kind == WM_RBUTTONDOWN || kind == WM_RBUTTONDBLCLK) SetKey(VK_RBUTTON, true);
    if (kind == WM_RBUTTONUP) SetKey(VK_RBUTTON, false);

    ThreadQueue* q = MyQueue();
    HWND target = nullptr;
    POINT local{};
    int hit = HTCLIENT;
    // A captured pointer skips hit testing and the enabled checks. The local coordinates may then
    // be negative or beyond the window's size.
    if (q->capture && IsWindow(q->capture)) {
        target = q->capture;
        local = screen;
        ScreenToClient(target, &local);
    } else {
        // A disabled top-level window answers presses and releases with a beep, but plain moves
        // stay silent.
        if (!IsWindowEnabled(hwnd_)) {
            if (kind != WM_MOUSEMOVE) MessageBeep(0);
            return;
        }
        target = HitChild(hwnd_, POINT{pos.x(), pos.y()}, &local);
        // HTTRANSPARENT passes the input up to the parent, which is asked in turn. The climb ends
        // at a window that gives another answer or at one that is not a child. The local point is
        // worked out again for each new target.
        for (;;) {
            hit = static_cast<int>(SendMessage(target, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)));
            if (hit != HTTRANSPARENT) break;
            HWND parent = GetParent(target);
            if (!parent || !(GetWindowLong(target, GWL_STYLE) & WS_CHILD)) break;
            target = parent;
            local = screen;
            ScreenToClient(target, &local);
        }
        for (HWND h = target; h; h = (GetWindowLong(h, GWL_STYLE) & WS_CHILD) ? GetParent(h) : nullptr)
            if (!IsWindowEnabled(h)) return;  // input to disabled windows goes nowhere
        if (hit != HTCLIENT && hit != HTTRANSPARENT) {
            SendMessage(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(hit, kind));
            // The non-client messages run in the same order as the client ones, so a shift is
            // enough: WM_LBUTTONDOWN 0x0201 becomes WM_NCLBUTTONDOWN 0x00A1. They carry the hit
            // code and screen coordinates in place of key flags and client coordinates.
            UINT nc = kind - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
            PostInput(target, nc, static_cast<WPARAM>(hit), MAKELPARAM(screen.x, screen.y));
            return;
        }
    }
    if (!target) return;
    if (kind != WM_LBUTTONUP && kind != WM_RBUTTONUP && kind != WM_MBUTTONUP && !q->capture)
        SendMessage(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(HTCLIENT, kind));
    // The top-level window is made active before the press is queued, so the press is handled by a
    // window that is already active.
    if (kind == WM_LBUTTONDOWN || kind == WM_RBUTTONDOWN) {
        if (q->active != hwnd_) SetActiveWindow(hwnd_);
    }
    if (kind == WM_LBUTTONDBLCLK || kind == WM_RBUTTONDBLCLK) {
        // Qt reports the second press as a double click for any widget. Windows whose class lacks
        // CS_DBLCLKS expect two ordinary presses, so it is turned back into one.
        std::lock_guard<std::recursive_mutex> g(Lock());
        Window* w = Find(target);
        if (w && !(w->cls->style & CS_DBLCLKS)) kind = kind == WM_LBUTTONDBLCLK ? WM_LBUTTONDOWN : WM_RBUTTONDOWN;
    }
    // Going through SHORT and WORD keeps the low 16 bits of a negative coordinate, as under
    // capture: -5 travels as 0xFFFB and is read back as a signed value.
    PostInput(
        target, kind, MouseFlags(buttons, mods),
        MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(local.x)), static_cast<WORD>(static_cast<SHORT>(local.y))));
}

void HostWidget::DeliverKey(UINT kind, int qtKey, const QString& text, Qt::KeyboardModifiers mods, bool autoRepeat) {
    if (!IsWindow(hwnd_) || !IsWindowEnabled(hwnd_)) return;
    UINT vk = VirtualKey(qtKey, text);
    if (!vk) return;
    SetKey(vk, kind == WM_KEYDOWN);
    // The modifiers are taken from the event as well, so a Shift that went down outside this
    // widget still reads as held.
    SetKey(VK_SHIFT, mods & Qt::ShiftModifier);
    SetKey(VK_CONTROL, mods & Qt::ControlModifier);
    SetKey(VK_MENU, mods & Qt::AltModifier);
    ThreadQueue* q = MyQueue();
    // The focus window gets the key only if it lies inside this top-level window; otherwise the
    // top-level window takes it itself.
    HWND target = q->focus && TopLevelOf(q->focus) == hwnd_ ? q->focus : hwnd_;
    bool sys = (mods & Qt::AltModifier) || vk == VK_F10;
    UINT msg = kind == WM_KEYDOWN ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    // The low word is the repeat count of 1, bit 30 says the key was already down, and bit 31
    // marks a release. A repeated key-down gives 0x40000001, a key-up 0xC0000001.
    LPARAM lp = 1;
    if (autoRepeat) lp |= 1 << 30;
    if (kind == WM_KEYUP) lp |= (1u << 30) | (1u << 31);
    // The posted message carries just the virtual key, so its character is stored under that key
    // in the queue before the message goes out. Return, Backspace, Tab and Escape use fixed
    // control codes, whatever text Qt supplies.
    if (kind == WM_KEYDOWN) {
        uint32_t ch = 0;
        if (vk == VK_RETURN) ch = '\r';
        else if (vk == VK_BACK) ch = 8;
        else if (vk == VK_TAB) ch = 9;
        else if (vk == VK_ESCAPE) ch = 27;
        else if (!text.isEmpty()) ch = text.toUcs4().value(0);
        if (ch) {
            std::lock_guard<std::mutex> g(q->m);
            // Key-downs of one key queued before they are translated each keep their text.
            auto& chars = q->pendingChars[vk];
            // Caps the characters waiting for one key at 64 by dropping the oldest, so the list
            // cannot grow without end if nobody collects them.
            if (chars.size() >= 64) chars.pop_front();
            chars.push_back(ch);
        }
    }
    PostInput(target, msg, vk, lp);
}

void HostWidget::mousePressEvent(QMouseEvent* e) {
    HandlerScope s;
    UINT k = e->button() == Qt::RightButton    ? WM_RBUTTONDOWN
             : e->button() == Qt::MiddleButton ? WM_MBUTTONDOWN
                                               : WM_LBUTTONDOWN;
    DeliverMouse(k, e->position().toPoint(), e->buttons(), e->modifiers());
}

void HostWidget::mouseReleaseEvent(QMouseEvent* e) {
    HandlerScope s;
    UINT k = e->button() == Qt::RightButton    ? WM_RBUTTONUP
             : e->button() == Qt::MiddleButton ? WM_MBUTTONUP
                                               : WM_LBUTTONUP;
    DeliverMouse(k, e->position().toPoint(), e->buttons(), e->modifiers());
}

// Qt sends this in place of the second press, not in addition to it, so it has to be delivered as
// a press too.
void HostWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    HandlerScope s;
    UINT k = e->button() == Qt::RightButton    ? WM_RBUTTONDBLCLK
             : e->button() == Qt::MiddleButton ? WM_MBUTTONDBLCLK
                                               : WM_LBUTTONDBLCLK;
    DeliverMouse(k, e->position().toPoint(), e->buttons(), e->modifiers());
}

void HostWidget::mouseMoveEvent(QMouseEvent* e) {
    HandlerScope s;
    DeliverMouse(WM_MOUSEMOVE, e->position().toPoint(), e->buttons(), e->modifiers());
}

void HostWidget::wheelEvent(QWheelEvent* e) {
    HandlerScope s;
    ThreadQueue* q = MyQueue();
    // The wheel follows the keyboard focus, not the window under the pointer.
    HWND target = q->focus && TopLevelOf(q->focus) == hwnd_ ? q->focus : hwnd_;
    QPoint g = e->globalPosition().toPoint();
    // The high word holds the signed vertical delta, so -120 becomes 0xFF88. Unlike the other
    // client mouse messages, this one carries screen coordinates.
    PostInput(target, WM_MOUSEWHEEL,
              MAKEWPARAM(MouseFlags(e->buttons(), e->modifiers()),
                         static_cast<WORD>(static_cast<SHORT>(e->angleDelta().y()))),
              MAKELPARAM(g.x(), g.y()));
}

void HostWidget::keyPressEvent(QKeyEvent* e) {
    HandlerScope s;
    DeliverKey(WM_KEYDOWN, e->key(), e->text(), e->modifiers(), e->isAutoRepeat());
}

void HostWidget::keyReleaseEvent(QKeyEvent* e) {
    HandlerScope s;
    DeliverKey(WM_KEYUP, e->key(), e->text(), e->modifiers(), e->isAutoRepeat());
}

void HostWidget::closeEvent(QCloseEvent* e) {
    HandlerScope s;
    // The window decides: the desktop's close button is the system menu's Close.
    e->ignore();
    // Posted, not sent, so the window acts on it after this handler has returned to Qt.
    if (IsWindow(hwnd_)) PostMessage(hwnd_, WM_SYSCOMMAND, SC_CLOSE, 0);
}

// The desktop minimised or restored the window (its button, the taskbar): the window
// follows, unless it cannot be minimised here and is plainly still on screen.
void HostWidget::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange) return;
    HandlerScope s;
    if (!IsWindow(hwnd_)) return;
    const bool minimized = (windowState() & Qt::WindowMinimized) != 0;
    // Nothing to do when both sides agree. This also ends the echo from the setWindowState below,
    // whose own change event arrives with neither side minimised.
    if (minimized == (IsIconic(hwnd_) != FALSE)) return;
    if (minimized && !DesktopCanMinimize()) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        return;
    }
    SetMinimized(hwnd_, minimized);
}

void HostWidget::moveEvent(QMoveEvent*) {
    HandlerScope s;
    if (applyingGeometry || !IsWindow(hwnd_)) return;
    QPoint p = geometry().topLeft();
    {
        std::lock_guard<std::recursive_mutex> g(Lock());
        Window* w = Find(hwnd_);
        // A position the record already holds sends no WM_MOVE.
        if (!w || (w->rect.left == p.x() && w->rect.top == p.y())) return;
        int cx = w->rect.right - w->rect.left, cy = w->rect.bottom - w->rect.top;
        // Shifts the rectangle and keeps its size. The lock is released before WM_MOVE is sent,
        // because the window procedure can run any code, including code that waits for another
        // thread needing the lock.
        w->rect = RECT{p.x(), p.y(), p.x() + cx, p.y() + cy};
    }
    SendMessage(hwnd_, WM_MOVE, 0, MAKELPARAM(p.x(), p.y()));
}

void HostWidget::resizeEvent(QResizeEvent*) {
    HandlerScope s;
    if (applyingGeometry || !IsWindow(hwnd_)) return;
    QSize sz = size();
    {
        std::lock_guard<std::recursive_mutex> g(Lock());
        Window* w = Find(hwnd_);
        if (!w || (w->rect.right - w->rect.left == sz.width() && w->rect.bottom - w->rect.top == sz.height())) return;
        w->rect.right = w->rect.left + sz.width();
        w->rect.bottom = w->rect.top + sz.height();
        // Done under the same lock as the new rectangle, so other threads do not see a size that
        // the surface does not match.
        ResizeSurface(w);
    }
    InvalidateRect(hwnd_, nullptr, TRUE);
    SendMessage(hwnd_, WM_SIZE, SIZE_RESTORED, MAKELPARAM(sz.width(), sz.height()));
}

void HostWidget::leaveEvent(QEvent*) {}

// Drags over the window go to the drop targets of its children.
void HostWidget::dragEnterEvent(QDragEnterEvent* e) {
    HandlerScope scope;
    HandleDragEvent(hwnd_, e);
}
void HostWidget::dragMoveEvent(QDragMoveEvent* e) {
    HandlerScope scope;
    HandleDragEvent(hwnd_, e);
}
void HostWidget::dragLeaveEvent(QDragLeaveEvent* e) {
    HandlerScope scope;
    HandleDragEvent(hwnd_, e);
}
void HostWidget::dropEvent(QDropEvent* e) {
    HandlerScope scope;
    HandleDragEvent(hwnd_, e);
}

// ---- keyboard and pointer state ----

SHORT GetKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey > 255) return 0;
    uint8_t v = g_keys[virtualKey].load();
    // Down with the toggle set, 0x81, becomes 0x8001, which is negative as a SHORT; callers can
    // test the sign for "down" and bit 0 for the toggle.
    return static_cast<SHORT>((v & 0x80 ? 0x8000 : 0) | (v & 1));
}

SHORT GetAsyncKeyState(int virtualKey) { return GetKeyState(virtualKey) & SHORT(0x8000); }

BOOL GetCursorPos(LPPOINT point) {
    if (!point) return FALSE;
    *point = g_cursor;
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    // Changes the recorded position that GetCursorPos returns; no Qt call is made, and the next
    // mouse event overwrites it.
    g_cursor = POINT{x, y};
    return TRUE;
}

// ---- input for tests, through Qt's own delivery ----
// Events go in where the display's would: into Qt's window-system queue for the
// window, so Qt makes double clicks from their times, keeps its implicit pointer
// grab and hands keys to the focus widget, exactly as for a person's input.

namespace {

int g_inputTime = 0;  // the simulated clock of the events handed to Qt, in milliseconds
// The buttons held between simulated events. Qt wants the full set with each mouse event, not just
// the one that changed.
Qt::MouseButtons g_buttons;
// Starts far off, so a double click with no press before it does not match a likely position.
QPoint g_lastPress(-1000, -1000);

// Null for an unknown, never shown or hidden window, which makes the simulated mouse, wheel and
// key calls return FALSE.
QWindow* ShownWindow(HWND topLevel) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* win = Find(topLevel);
    if (!win || !win->widget || !win->widget->isVisible()) return nullptr;
    return win->widget->windowHandle();
}

Qt::KeyboardModifiers Modifiers(DWORD keyState) {
    Qt::KeyboardModifiers m;
    if (keyState & MK_SHIFT) m |= Qt::ShiftModifier;
    if (keyState & MK_CONTROL) m |= Qt::ControlModifier;
    if (keyState & MK_ALT) m |= Qt::AltModifier;
    return m;
}

// The reverse of VirtualKey. The first row again wins, so VK_RETURN gives Key_Return and not
// Key_Enter.
int QtKey(UINT virtualKey) {
    for (auto& [qt, vk] : kKeys)
        if (vk == virtualKey) return qt;
    if (virtualKey >= VK_F1 && virtualKey <= VK_F12) return Qt::Key_F1 + static_cast<int>(virtualKey - VK_F1);
    return static_cast<int>(virtualKey);  // letters and digits share their codes
}

}  // namespace

BOOL UserSimulateMouseWith(HWND topLevel, UINT kind, int x, int y, DWORD keyState) {
    QWindow* window = ShownWindow(topLevel);
    if (!window) return FALSE;
    Qt::MouseButton button = Qt::NoButton;
    QEvent::Type type = QEvent::MouseMove;
    switch (kind) {
        case WM_MOUSEMOVE:
            break;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
            type = QEvent::MouseButtonPress;
            break;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
            type = QEvent::MouseButtonRelease;
            break;
        default:
            return FALSE;
    }
    if (kind == WM_LBUTTONDOWN || kind == WM_LBUTTONDBLCLK || kind == WM_LBUTTONUP) button = Qt::LeftButton;
    if (kind == WM_RBUTTONDOWN || kind == WM_RBUTTONDBLCLK || kind == WM_RBUTTONUP) button = Qt::RightButton;
    if (kind == WM_MBUTTONDOWN || kind == WM_MBUTTONUP) button = Qt::MiddleButton;
    const QPoint pos(x, y);
    if (type == QEvent::MouseButtonPress) {
        // A second press soon after the first at the same place is what makes a double
        // click; any other press comes well after the last one.
        const bool twice = kind == WM_LBUTTONDBLCLK || kind == WM_RBUTTONDBLCLK;
        // With an interval of 400 ms and the clock at 0, a press comes at 500, its release at 501
        // and a double click at 502, inside the interval. Another plain press instead would come
        // at 1001, too late to pair with the first.
        g_inputTime += twice ? 1 : QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100;
        // A double click must follow a press at the same screen point, or Qt would see two single
        // ones. The comparison is in global coordinates, so a window moved in between fails it.
        if (twice && g_lastPress != window->mapToGlobal(pos)) return FALSE;
        g_lastPress = window->mapToGlobal(pos);
        g_buttons |= button;
    } else {
        g_inputTime += 1;
        // The released button leaves the set before the event goes out, just as a pressed one has
        // already joined it.
        if (type == QEvent::MouseButtonRelease) g_buttons &= ~Qt::MouseButtons(button);
    }
    qt_handleMouseEvent(window, QPointF(pos), QPointF(window->mapToGlobal(pos)), g_buttons, button, type,
                        Modifiers(keyState), g_inputTime);
    // Runs Qt's queue now, so the widget's handlers have had the event when the caller goes on.
    QCoreApplication::processEvents();
    return TRUE;
}

BOOL UserSimulateMouse(HWND topLevel, UINT kind, int x, int y) {
    return UserSimulateMouseWith(topLevel, kind, x, y, 0);
}

BOOL UserSimulateMouseAt(UINT kind, int screenX, int screenY, DWORD keyState) {
    // The display gives the pointer to the topmost shown window under it.
    const POINT p{screenX, screenY};
    HWND hit = nullptr;
    bool hitTopmost = false;
    for (HWND h : TopLevelWindows()) {
        RECT r{};
        if (!IsWindowVisible(h) || !GetWindowRect(h, &r) || !PtInRect(&r, p) || !ShownWindow(h)) continue;
        const bool topmost = (GetWindowLong(h, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
        // The first window listed wins, except that a topmost one replaces one that is not. With
        // normal A, topmost B and topmost C in that order, B is chosen.
        if (!hit || (topmost && !hitTopmost)) {
            hit = h;
            hitTopmost = topmost;
        }
    }
    if (!hit) return FALSE;
    POINT local = p;
    ScreenToClient(hit, &local);
    return UserSimulateMouseWith(hit, kind, local.x, local.y, keyState);
}

BOOL UserSimulateWheel(HWND topLevel, int x, int y, int delta) {
    QWindow* window = ShownWindow(topLevel);
    if (!window) return FALSE;
    const QPointF pos(x, y);
    QWheelEvent e(pos, window->mapToGlobal(pos), QPoint(), QPoint(0, delta), g_buttons, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    // Sent directly, not through the window-system queue. sendEvent does not take ownership, so
    // the event can live on the stack.
    QCoreApplication::sendEvent(window, &e);
    QCoreApplication::processEvents();
    return TRUE;
}

BOOL UserSimulateKeyWith(HWND topLevel, UINT kind, UINT virtualKey, const char* text, DWORD keyState) {
    QWindow* window = ShownWindow(topLevel);
    if (!window) return FALSE;
    const Qt::KeyboardModifiers mods = Modifiers(keyState);
    QString t = QString::fromUtf8(text ? text : "");
    // For example "c" becomes 'C' - 'A' + 1 = 3, the code for Ctrl+C.
    if (mods & Qt::ControlModifier && t.size() == 1 && t.at(0).isLetter())
        t = QChar(t.at(0).toUpper().unicode() - 'A' + 1);  // Ctrl+letter types a control character
    // Any kind other than WM_KEYUP counts as a press.
    qt_handleKeyEvent(window, kind == WM_KEYUP ? QEvent::KeyRelease : QEvent::KeyPress, QtKey(virtualKey), mods, t);
    QCoreApplication::processEvents();
    return TRUE;
}

BOOL UserSimulateKey(HWND topLevel, UINT kind, UINT virtualKey, const char* text) {
    return UserSimulateKeyWith(topLevel, kind, virtualKey, text, 0);
}

BOOL UserSimulateKeyPress(HWND topLevel, UINT virtualKey, const char* text, DWORD keyState) {
    // The release is skipped when the press fails. If the press itself closes or hides the window,
    // the release finds none shown and the result is FALSE.
    return UserSimulateKeyWith(topLevel, WM_KEYDOWN, virtualKey, text, keyState) &&
           UserSimulateKeyWith(topLevel, WM_KEYUP, virtualKey, text, keyState);
}

BOOL UserSimulateClick(HWND topLevel, int x, int y) {
    return UserSimulateMouse(topLevel, WM_LBUTTONDOWN, x, y) && UserSimulateMouse(topLevel, WM_LBUTTONUP, x, y);
}

BOOL UserSimulateDesktopMinimize(HWND topLevel, BOOL minimize) {
    // Visibility is not required here, unlike in ShownWindow; it is enough that the widget has a
    // platform window.
    QWindow* window = nullptr;
    {
        std::lock_guard<std::recursive_mutex> g(Lock());
        Window* win = Find(topLevel);
        if (win && win->widget) window = win->widget->windowHandle();
    }
    if (!window) return FALSE;
    // The platform window's state, not the widget's: the widget hears of it as of any desktop change.
    window->setWindowState(minimize ? Qt::WindowMinimized : Qt::WindowNoState);
    return TRUE;
}

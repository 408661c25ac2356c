// Dialogs: creation from layouts, the dialog procedure's default handling,
// the modal loop, and dialog keyboard navigation.
#include "internal.h"

#include "win32/resource.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

using namespace user::detail;

namespace user::detail {
// Builds dialogs from layouts, runs modal ones in a message loop of their own and supplies the
// default answers behind a dialog procedure. A layout is found by name, then
// CreateDialogIndirectParam makes the hidden window, its controls and its font, sends
// WM_INITDIALOG and may show it. The modal path marks the DialogState and disables the owner
// before looping through IsDialogMessage. EndDialog only records the result and hides the window;
// the loop sees the flag and destroys it. DefDlgProc and the keyboard code share that state for
// the default button.
LPCDLGLAYOUT ParseDialogLayout(const char* text, size_t size);
HWND RememberedFocus(HWND top);
}  // namespace user::detail

namespace {

// Kept with the dialog window and fetched by handle through StateOf. A pointer to it must be
// fetched again after code that may destroy the window, as the modal loop does on each turn.
struct DialogState {
    bool modal = false;
    bool ended = false;
    INT_PTR result = 0;
    // IDOK stands until the layout holds a default push button or DM_SETDEFID names another
    // control.
    int defId = IDOK;
    // Set only for a font made from the layout's face, and deleted at WM_NCDESTROY. It stays null
    // for the default font, which the dialog doesn't own.
    HFONT ownFont = nullptr;
    HWND owner = nullptr;         // of a modal dialog
    bool reenableOwner = false;   // the modal loop disabled the owner
    HWND activeBefore = nullptr;  // the active window when the modal dialog started
};

DialogState* StateOf(HWND hwnd) { return ControlState<DialogState>(hwnd); }

// Guards the Layouts map, which registration and lookup both change.
std::mutex g_layoutLock;
std::map<std::pair<HINSTANCE, std::string>, LPCDLGLAYOUT>& Layouts() {
    // Allocated once and never freed, so the map can still be used while static objects are being
    // destroyed at exit.
    static auto* m = new std::map<std::pair<HINSTANCE, std::string>, LPCDLGLAYOUT>;
    return *m;
}

std::string Key(LPCSTR name) {
    // Ids and names share one key space: id 101 becomes "#101", the same key as the text "#101".
    // Other names are upper-cased so that lookup ignores case.
    if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
    std::string s(name);
    for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return s;
}

bool IsFocusable(HWND h) {
    DWORD style = static_cast<DWORD>(GetWindowLong(h, GWL_STYLE));
    // Reads the control's own style bits only, so a control inside a hidden or disabled parent
    // still passes.
    return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

HWND FirstTabStop(HWND dialog) {
    // Walks direct children only, unlike CollectControls, which also goes into nested containers.
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if ((GetWindowLong(c, GWL_STYLE) & WS_TABSTOP) && IsFocusable(c)) return c;
    return nullptr;
}

bool IsPushButton(HWND h, UINT* kind) {
    char cls[16];
    // A class name too long for the buffer can't match "Button", so cutting it short does no harm.
    if (!GetClassName(h, cls, sizeof cls) || strcasecmp(cls, "Button") != 0) return false;
    UINT type = static_cast<UINT>(GetWindowLong(h, GWL_STYLE) & BS_TYPEMASK);
    // Filled in for every button, even when the answer is false, but not for other classes;
    // callers read it only after a true answer.
    if (kind) *kind = type;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW;
}

void Click(HWND dialog, int id) {
    HWND ctl = GetDlgItem(dialog, id);
    // A disabled button swallows the click, but a missing one doesn't: the command is still sent
    // with a null handle. That lets Escape cancel a dialog that has no Cancel button.
    if (ctl && !IsWindowEnabled(ctl)) return;
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(ctl));
}

bool CanTakeActivation(HWND h) { return h && IsWindow(h) && IsWindowVisible(h) && IsWindowEnabled(h); }

// A modal dialog that ends while it is active gives the activation back (to its
// owner, else to the window that was active before it) before it is hidden, so the
// keyboard returns to the control that had it there.
void HandBackActivation(HWND dialog, DialogState* st) {
    // The owner must be enabled first, since CanTakeActivation turns down a disabled window.
    // Clearing the flag makes a second call harmless; EndDialog and the end of the modal loop both
    // come here.
    if (st->reenableOwner) {
        st->reenableOwner = false;
        if (IsWindow(st->owner)) EnableWindow(st->owner, TRUE);
    }
    HWND active = GetActiveWindow();
    // If the user has already moved to another visible window, the activation is left there.
    if (active && active != dialog && IsWindowVisible(active)) return;
    HWND back = CanTakeActivation(st->owner) ? st->owner : st->activeBefore;
    if (back != dialog && CanTakeActivation(back)) SetActiveWindow(back);
}

// ---- keyboard mnemonics: the letter after '&' in a control's text ----

uint32_t Upper(uint32_t c) { return c < 128 ? static_cast<uint32_t>(toupper(static_cast<int>(c))) : c; }

// The code point after the first single '&' ("&&" is a literal '&'), or 0.
uint32_t MnemonicOf(const std::string& text) {
    // The bound leaves a last '&' with nothing after it without a letter.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        // Both characters of "&&" are stepped over, so "R&&D &Save" yields S and not D.
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        const auto* p = reinterpret_cast<const unsigned char*>(text.data() + i + 1);
        size_t left = text.size() - i - 1;
        if (p[0] < 0x80) return Upper(p[0]);
        // The number of UTF-8 continuation bytes, read from the lead byte: 0xC3 has one, 0xE2 two
        // and 0xF0 three.
        int n = p[0] >= 0xF0 ? 3 : p[0] >= 0xE0 ? 2 : 1;
        // A character cut off at the end of the text gives no letter, and the loop below never
        // reads past the string.
        if (left <= static_cast<size_t>(n)) return 0;
        // The mask keeps the lead byte's payload: five bits for n = 1, four for 2, three for 3.
        // Bytes 0xC3 0xA9 give 3, then (3 << 6) | 0x29 = 0xE9.
        uint32_t c = p[0] & (0x3F >> n);
        for (int k = 1; k <= n; ++k) c = (c << 6) | (p[k] & 0x3F);
        return c;
    }
    return 0;
}

std::string TextOf(HWND h) {
    int n = GetWindowTextLength(h);
    // One byte more than the text is needed for the terminator, and the resize below drops it
    // again. A negative length counts as empty.
    std::string s(static_cast<size_t>(std::max(n, 0)) + 1, '\0');
    GetWindowText(h, s.data(), n + 1);
    s.resize(static_cast<size_t>(std::max(n, 0)));
    return s;
}

bool IsStaticClass(HWND h) {
    char cls[16];
    return GetClassName(h, cls, sizeof cls) && strcasecmp(cls, "Static") == 0;
}

// The dialog's controls in tab order, looking into child windows that hold
// controls of their own (WS_EX_CONTROLPARENT).
void CollectControls(HWND parent, std::vector<HWND>* out) {
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        // A hidden container is skipped along with everything in it. Disabled controls stay in the
        // list, so callers must test for them.
        if (!(GetWindowLong(c, GWL_STYLE) & WS_VISIBLE)) continue;
        if (GetWindowLong(c, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) CollectControls(c, out);
        else out->push_back(c);
    }
}

// The control a label's letter leads to: the next tab stop after it.
HWND AfterLabel(const std::vector<HWND>& controls, size_t label) {
    // The search doesn't wrap round, so a label after the last usable tab stop leads nowhere.
    for (size_t k = label + 1; k < controls.size(); ++k) {
        HWND c = controls[k];
        if ((GetWindowLong(c, GWL_STYLE) & WS_TABSTOP) && IsWindowEnabled(c)) return c;
    }
    return nullptr;
}

// Acts on the control whose letter is `ch`, looking from the control after the focus
// on round; false when no control has it.
bool RunMnemonic(HWND dialog, uint32_t ch) {
    if (ch <= ' ') return false;
    ch = Upper(ch);
    std::vector<HWND> controls;
    CollectControls(dialog, &controls);
    if (controls.empty()) return false;
    HWND focus = GetFocus();
    // Starting after the focus lets repeated presses walk through controls that share a letter.
    // With five controls and the focus on index 4, start is 5 and the order is 0, 1, 2, 3, 4, so
    // the focused one comes last. IsChild covers a focus deep inside a composite control.
    size_t start = 0;
    for (size_t i = 0; i < controls.size(); ++i)
        if (controls[i] == focus || IsChild(controls[i], focus)) start = i + 1;
    for (size_t n = 0; n < controls.size(); ++n) {
        size_t i = (start + n) % controls.size();
        HWND c = controls[i];
        if (!IsWindowEnabled(c)) continue;
        LRESULT code = SendMessage(c, WM_GETDLGCODE, 0, 0);
        bool label = (code & DLGC_STATIC) != 0;
        // Only controls that report themselves as static or button take part; an edit control's
        // text may hold an '&' that marks nothing.
        if (!label && !(code & DLGC_BUTTON)) continue;
        // The class is checked before the style because the same bit means something else in other
        // classes.
        if (label && IsStaticClass(c) && (GetWindowLong(c, GWL_STYLE) & SS_NOPREFIX)) continue;
        if (MnemonicOf(TextOf(c)) != ch) continue;
        if (label) {
            HWND next = AfterLabel(controls, i);
            // A label with no control to lead to gives way to the next control with the same
            // letter.
            if (!next) continue;
            SetFocus(next);
            if (SendMessage(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessage(next, EM_SETSEL, 0, -1);
        } else if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
            // A push button is clicked without first being given the focus here.
            SendMessage(c, BM_CLICK, 0, 0);
        } else {
            // A check box or radio button takes the focus and is clicked.
            SetFocus(c);
            SendMessage(c, BM_CLICK, 0, 0);
        }
        return true;
    }
    return false;
}

}  // namespace

BOOL RegisterDialogLayout(HINSTANCE instance, LPCSTR name, LPCDLGLAYOUT layout) {
    if (!name || !layout) return FALSE;
    std::lock_guard<std::mutex> g(g_layoutLock);
    // Only the pointer is stored, so the layout must outlive its registration. Registering the
    // same instance and name again replaces the earlier one.
    Layouts()[{instance, Key(name)}] = layout;
    return TRUE;
}

LPCDLGLAYOUT FindDialogLayout(HINSTANCE instance, LPCSTR name) {
    if (!name) return nullptr;
    {
        std::lock_guard<std::mutex> g(g_layoutLock);
        auto it = Layouts().find({instance, Key(name)});
        // Registered layouts win over resources of the same name.
        if (it != Layouts().end()) return it->second;
    }
    // The lock is not held while the resource is loaded and parsed; it is taken again just to
    // store the result.
    HRSRC res = FindResource(instance, name, RT_DIALOG);
    if (!res) return nullptr;
    HGLOBAL data = LoadResource(instance, res);
    const char* text = data ? static_cast<const char*>(LockResource(data)) : nullptr;
    if (!text) return nullptr;
    LPCDLGLAYOUT layout = ParseDialogLayout(text, SizeofResource(instance, res));
    // A failed parse is not remembered, so the next lookup tries the resource again.
    if (layout) {
        // Parsed once; the layout lives as long as the process.
        std::lock_guard<std::mutex> g(g_layoutLock);
        Layouts()[{instance, Key(name)}] = layout;
    }
    return layout;
}

HWND CreateDialogIndirectParam(HINSTANCE instance, LPCDLGLAYOUT layout, HWND parent, DLGPROC proc, LPARAM param) {
    if (!layout) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    RegisterSystemClasses();
    DWORD style = layout->style;
    bool child = (style & WS_CHILD) != 0;
    if (!child) style |= WS_POPUP;
    bool visible = (style & WS_VISIBLE) != 0;
    // The dialog stays hidden while its controls are made and WM_INITDIALOG runs; the bit is
    // remembered in visible and honoured at the end.
    style &= ~WS_VISIBLE;
    int x = layout->x, y = layout->y;
    // Layout positions count from the parent's client area unless DS_ABSALIGN makes them screen
    // positions.
    if (!child && parent && !(style & DS_ABSALIGN)) {
        POINT o{0, 0};
        ClientToScreen(parent, &o);
        x += o.x;
        y += o.y;
    }
    if ((style & DS_CENTER) && !child) {
        RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        // Centring replaces the position worked out above. Over an owner spanning 100 to 500, a
        // dialog 200 wide starts at 100 + (400 - 200) / 2 = 200.
        if (parent) GetWindowRect(TopLevelOf(parent), &area);
        x = area.left + ((area.right - area.left) - layout->cx) / 2;
        y = area.top + ((area.bottom - area.top) - layout->cy) / 2;
        // Centred over a small owner near an edge, it still shows whole.
        x = std::max(0, std::min(x, GetSystemMetrics(SM_CXSCREEN) - layout->cx));
        // The limit of 0 is applied last, so a dialog taller than the screen keeps its top in
        // view: 768 - 800 = -32 becomes 0.
        y = std::max(0, std::min(y, GetSystemMetrics(SM_CYSCREEN) - layout->cy));
    }
    const char* cls = layout->className && *layout->className ? layout->className : WC_DIALOG;
    // The procedure must be in place before the first message reaches DefDlgProc.
    HWND dlg = CreateWindowEx(layout->exStyle, cls, layout->caption ? layout->caption : "", style, x, y, layout->cx,
                              layout->cy, parent, nullptr, instance, nullptr);
    if (!dlg) return nullptr;
    // Messages sent during CreateWindowEx come before this line, so the dialog procedure doesn't
    // see them through DefDlgProc.
    SetWindowLongPtr(dlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    HFONT font = DefaultGuiFont();
    if (layout->fontFace && *layout->fontFace && layout->fontSize) {
        // Points become pixels at 96 per inch, with 36 added to round: 8 points give (768 + 36) /
        // 72 = 11. The minus sign asks for that character height rather than a cell height.
        font = CreateFont(-(layout->fontSize * 96 + 36) / 72, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                          layout->fontFace);
        if (DialogState* st = StateOf(dlg)) st->ownFont = font;
    }
    {
        std::lock_guard<std::recursive_mutex> g(Lock());
        // Written straight into the record, so the dialog itself gets no WM_SETFONT, while each
        // control below is sent one.
        if (Window* w = Find(dlg)) w->font = font;
    }
    for (UINT i = 0; i < layout->itemCount; ++i) {
        const DLGITEMLAYOUT& it = layout->items[i];
        const char* text = it.text ? it.text : "";
        // Text such as "#120" names a bitmap resource. The control is created with empty text, so
        // the number never shows, and the image is set afterwards.
        bool imageId = text[0] == '#' && text[1] >= '0' && text[1] <= '9';
        HWND c = CreateWindowEx(it.exStyle, it.className, imageId ? "" : text, it.style | WS_CHILD, it.x, it.y, it.cx,
                                it.cy, dlg, reinterpret_cast<HMENU>(static_cast<uintptr_t>(it.id)), instance, nullptr);
        if (!c) {
            // With DS_NOFAILCREATE a control that can't be made is left out; otherwise one failure
            // takes down the whole dialog.
            if (style & DS_NOFAILCREATE) continue;
            DestroyWindow(dlg);
            return nullptr;
        }
        SendMessage(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        if (imageId) {
            HBITMAP b = LoadBitmap(instance, MAKEINTRESOURCE(atoi(text + 1)));
            if (b) SendMessage(c, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(b));
        }
        // The style bits are only a first filter, since they mean other things in other classes;
        // IsPushButton confirms the class. If several items qualify, the last one sets the
        // default.
        if ((it.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON && IsPushButton(c, nullptr))
            if (DialogState* st = StateOf(dlg)) st->defId = it.id;
    }
    HWND focus = FirstTabStop(dlg);
    // A nonzero answer asks for the default focus; zero means the procedure placed it itself. The
    // tab stop is looked up again because the procedure may have hidden or disabled the first one.
    if (SendMessage(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), param) && IsWindow(dlg)) {
        HWND f = FirstTabStop(dlg);
        if (f) SetFocus(f);
    }
    // The procedure may have destroyed the dialog during WM_INITDIALOG, so the handle is tested
    // before further use.
    if (!IsWindow(dlg)) return nullptr;
    if (visible) ShowWindow(dlg, SW_SHOW);
    return dlg;
}

HWND CreateDialogParam(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM param) {
    LPCDLGLAYOUT layout = FindDialogLayout(instance, templateName);
    if (!layout) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return CreateDialogIndirectParam(instance, layout, parent, proc, param);
}

INT_PTR DialogBoxIndirectParam(HINSTANCE instance, LPCDLGLAYOUT layout, HWND parent, DLGPROC proc, LPARAM param) {
    if (!layout) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    HWND owner = parent ? TopLevelOf(parent) : nullptr;
    HWND activeBefore = GetActiveWindow();
    // A copy is changed, never the caller's layout, which may be shared through the map. Without
    // WS_VISIBLE the dialog stays hidden until the owner is disabled, and without WS_CHILD it
    // becomes a popup.
    DLGLAYOUT hidden = *layout;
    hidden.style &= ~WS_VISIBLE;
    hidden.style &= ~WS_CHILD;
    HWND dlg = CreateDialogIndirectParam(instance, &hidden, owner, proc, param);
    if (!dlg) return -1;
    DialogState* st = StateOf(dlg);
    st->modal = true;
    st->owner = owner;
    st->activeBefore = activeBefore;
    // An owner that was already disabled, for instance by another modal dialog, is not enabled
    // again at the end.
    bool ownerEnabled = owner && IsWindowEnabled(owner);
    if (ownerEnabled) EnableWindow(owner, FALSE);
    st->reenableOwner = ownerEnabled;
    // The procedure may have called EndDialog during WM_INITDIALOG; the dialog is then never shown
    // and the loop body doesn't run.
    if (!st->ended) {
        ShowWindow(dlg, SW_SHOW);
        UpdateWindow(dlg);
    }
    MSG msg;
    bool quit = false;
    int quitCode = 0;
    // Any dispatched message can destroy the dialog, so the window is tested first and its state
    // fetched afresh on every turn.
    while (IsWindow(dlg) && !(st = StateOf(dlg))->ended) {
        if (!GetMessage(&msg, nullptr, 0, 0)) {
            quit = true;
            quitCode = static_cast<int>(msg.wParam);
            break;
        }
        if (!IsDialogMessage(dlg, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    // A dialog destroyed without passing through the end of this loop has no state left to read
    // and reports -1.
    INT_PTR result = IsWindow(dlg) ? StateOf(dlg)->result : -1;
    if (IsWindow(dlg)) {
        // Done before hiding, while the dialog can still pass the activation on. After EndDialog
        // this is mostly a repeat; after a quit message it is the first time.
        HandBackActivation(dlg, StateOf(dlg));
        ShowWindow(dlg, SW_HIDE);
        DestroyWindow(dlg);
    } else if (ownerEnabled && IsWindow(owner)) {
        // The state went with the window, so the local ownerEnabled decides whether the owner gets
        // its input back.
        EnableWindow(owner, TRUE);
        if (!GetActiveWindow() && CanTakeActivation(owner)) SetActiveWindow(owner);
    }
    // A quit message ends the dialog and goes on to the loop outside it.
    if (quit) PostQuitMessage(quitCode);
    return result;
}

INT_PTR DialogBoxParam(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM param) {
    LPCDLGLAYOUT layout = FindDialogLayout(instance, templateName);
    if (!layout) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return -1;
    }
    return DialogBoxIndirectParam(instance, layout, parent, proc, param);
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
    DialogState* st = StateOf(dialog);
    if (!st) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Nothing is destroyed here, so a dialog procedure can call this and go on using its window
    // until it returns.
    st->ended = true;
    st->result = result;
    if (st->modal) HandBackActivation(dialog, st);
    // A modeless dialog is hidden too; it stays until DestroyWindow.
    ShowWindow(dialog, SW_HIDE);
    if (st->modal) PostMessage(dialog, WM_NULL, 0, 0);  // wakes the modal loop
    return TRUE;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    std::vector<HWND> stops;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if ((GetWindowLong(c, GWL_STYLE) & WS_TABSTOP) && IsFocusable(c)) stops.push_back(c);
    if (stops.empty()) return nullptr;
    auto it = std::find(stops.begin(), stops.end(), control);
    // A focus that is not a direct tab stop, or null, enters the order at its first or last stop.
    if (it == stops.end()) return previous ? stops.back() : stops.front();
    size_t i = static_cast<size_t>(it - stops.begin());
    // Adding the size before taking 1 off keeps the unsigned index from wrapping: from stop 0 of
    // 3, backwards gives (0 + 3 - 1) % 3 = 2.
    return previous ? stops[(i + stops.size() - 1) % stops.size()] : stops[(i + 1) % stops.size()];
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
    std::vector<HWND> all;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) all.push_back(c);
    auto it = std::find(all.begin(), all.end(), control);
    if (it == all.end()) return nullptr;
    // The group runs from a WS_GROUP control to the next one.
    size_t i = static_cast<size_t>(it - all.begin());
    size_t first = i;
    while (first > 0 && !(GetWindowLong(all[first], GWL_STYLE) & WS_GROUP)) --first;
    size_t last = i;
    while (last + 1 < all.size() && !(GetWindowLong(all[last + 1], GWL_STYLE) & WS_GROUP)) ++last;
    size_t n = last - first + 1;
    for (size_t k = 1; k <= n; ++k) {
        // Steps round inside the group only. For a group at 2 to 4 with the control at 4, going
        // forward gives (2 + 1) % 3 = 0, so index 2. The last step, k = n, comes back to the
        // control itself.
        size_t j = first + (previous ? (i - first + n - k) % n : (i - first + k) % n);
        if (IsFocusable(all[j])) return all[j];
    }
    return control;
}

BOOL IsDialogMessage(HWND dialog, LPMSG msg) {
    if (!msg || !IsWindow(dialog)) return FALSE;
    // Messages for windows outside the dialog are refused, and the caller's loop must dispatch
    // them.
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
    if (msg->message == WM_KEYDOWN) {
        HWND focus = GetFocus();
        // The focused control is asked which keys it wants for itself. In the cases below, break
        // leaves the switch and lets the key travel on to that control.
        LRESULT code = focus ? SendMessage(focus, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg)) : 0;
        switch (msg->wParam) {
            case VK_TAB:
                if (code & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) break;
                if (HWND next = GetNextDlgTabItem(dialog, focus, GetKeyState(VK_SHIFT) < 0)) {
                    SetFocus(next);
                    // Moving by keyboard selects all the text in a control that supports it, so
                    // typing replaces the old value.
                    if (SendMessage(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessage(next, EM_SETSEL, 0, -1);
                }
                return TRUE;
            case VK_RETURN: {
                if (code & DLGC_WANTALLKEYS) break;
                UINT kind;
                // A focused push button takes Enter ahead of the default button.
                if (focus && IsPushButton(focus, &kind) && IsChild(dialog, focus)) {
                    Click(dialog, GetDlgCtrlID(focus));
                } else {
                    LRESULT def = SendMessage(dialog, DM_GETDEFID, 0, 0);
                    Click(dialog, HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK);
                }
                return TRUE;
            }
            case VK_ESCAPE:
                if (code & DLGC_WANTALLKEYS) break;
                Click(dialog, IDCANCEL);
                return TRUE;
            case VK_F1: {
                // Help is asked of the dialog, about the control that has the focus.
                HELPINFO info{};
                info.cbSize = sizeof info;
                info.iContextType = HELPINFO_WINDOW;
                info.iCtrlId = focus ? GetDlgCtrlID(focus) : 0;
                info.hItemHandle = focus ? focus : dialog;
                GetCursorPos(&info.MousePos);
                SendMessage(dialog, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
                return TRUE;
            }
            case VK_LEFT:
            case VK_UP:
            case VK_RIGHT:
            case VK_DOWN:
                if (code & DLGC_WANTARROWS) break;
                if (HWND next = GetNextDlgGroupItem(dialog, focus, msg->wParam == VK_LEFT || msg->wParam == VK_UP)) {
                    SetFocus(next);
                    // Arrow keys choose a radio button as well as moving to it.
                    if (SendMessage(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) SendMessage(next, BM_CLICK, 0, 0);
                }
                return TRUE;
        }
    }
    if (msg->message == WM_SYSCHAR) {
        // Alt and a letter: the control with that letter, whatever has the focus.
        if (RunMnemonic(dialog, static_cast<uint32_t>(msg->wParam))) return TRUE;
    }
    if (msg->message == WM_CHAR && msg->wParam > ' ') {
        // A plain letter is a control's letter unless the focused control types it.
        HWND focus = GetFocus();
        LRESULT code = focus ? SendMessage(focus, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg)) : 0;
        // An edit control asks for characters and so keeps its typing; on a button the plain
        // letter works without Alt.
        if (!(code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)) && RunMnemonic(dialog, static_cast<uint32_t>(msg->wParam)))
            return TRUE;
    }
    if (msg->message == WM_CHAR && (msg->wParam == '\r' || msg->wParam == 27 || msg->wParam == '\t')) {
        HWND focus = GetFocus();
        LRESULT code = focus ? SendMessage(focus, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg)) : 0;
        // The characters of Enter, Escape and Tab are dropped unless the control wants every key,
        // so they don't arrive as text.
        if (!(code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE))) return TRUE;
    }
    TranslateMessage(msg);
    DispatchMessage(msg);
    // True means the message has been dealt with, dispatch included; dispatching it again would
    // deliver it twice.
    return TRUE;
}

LRESULT DefDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    DLGPROC proc = reinterpret_cast<DLGPROC>(GetWindowLongPtr(dialog, DWLP_DLGPROC));
    if (proc) {
        // Cleared before each call, so a value left by an earlier message isn't returned for this
        // one.
        SetWindowLongPtr(dialog, DWLP_MSGRESULT, 0);
        INT_PTR r = proc(dialog, msg, wParam, lParam);
        if (r) {
            switch (msg) {
                case WM_CTLCOLORMSGBOX:
                case WM_CTLCOLOREDIT:
                case WM_CTLCOLORLISTBOX:
                case WM_CTLCOLORBTN:
                case WM_CTLCOLORDLG:
                case WM_CTLCOLORSCROLLBAR:
                case WM_CTLCOLORSTATIC:
                case WM_COMPAREITEM:
                case WM_VKEYTOITEM:
                case WM_CHARTOITEM:
                case WM_INITDIALOG:
                    // For these messages the procedure's return value is the answer itself, such
                    // as a brush. For others, nonzero only says the message was handled, and the
                    // result is read from DWLP_MSGRESULT.
                    return r;
            }
            return IsWindow(dialog) ? GetWindowLongPtr(dialog, DWLP_MSGRESULT) : 0;
        }
        // The procedure may have destroyed the dialog and still returned zero; the defaults below
        // need a live window.
        if (!IsWindow(dialog)) return 0;
    }
    switch (msg) {
        case WM_CLOSE:
            // Closing counts as Cancel, so the procedure decides what follows, and a disabled
            // Cancel button blocks it.
            Click(dialog, IDCANCEL);
            return 0;
        case WM_ERASEBKGND: {
            HDC dc = reinterpret_cast<HDC>(wParam);
            HBRUSH b =
                reinterpret_cast<HBRUSH>(SendMessage(dialog, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(dialog)));
            // The dialog sends itself the colour message so that its own procedure can choose the
            // background; the system brush is the fallback.
            if (!b) b = GetSysColorBrush(COLOR_BTNFACE);
            RECT r;
            GetClientRect(dialog, &r);
            FillRect(dc, &r, b);
            return 1;
        }
        case DM_GETDEFID: {
            DialogState* st = StateOf(dialog);
            return st ? MAKELRESULT(st->defId, DC_HASDEFID) : 0;
        }
        case DM_SETDEFID: {
            DialogState* st = StateOf(dialog);
            if (!st) return FALSE;
            // The old button must be found before defId is overwritten. Only plain and default
            // push buttons change style, so an owner-drawn button keeps its type.
            HWND old = GetDlgItem(dialog, st->defId);
            st->defId = static_cast<int>(wParam);
            UINT kind;
            if (old && IsPushButton(old, &kind) && kind == BS_DEFPUSHBUTTON)
                SendMessage(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
            HWND now = GetDlgItem(dialog, st->defId);
            if (now && IsPushButton(now, &kind) && kind == BS_PUSHBUTTON)
                SendMessage(now, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
            return TRUE;
        }
        case WM_SETFOCUS: {
            // Back to the control that had the keyboard when the dialog last lost it.
            HWND f = RememberedFocus(dialog);
            if (!f) f = FirstTabStop(dialog);
            if (f) SetFocus(f);
            return 0;
        }
        case WM_NCDESTROY: {
            DialogState* st = StateOf(dialog);
            // Done at the window's last message, when no control is left to draw with the font.
            // The default fonts are untouched, because ownFont is null then.
            if (st && st->ownFont) DeleteObject(st->ownFont);
            return DefWindowProc(dialog, msg, wParam, lParam);
        }
        case WM_GETDLGCODE:
            return 0;
    }
    return DefWindowProc(dialog, msg, wParam, lParam);
}

namespace user::detail {
LRESULT CALLBACK DialogClassProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefDlgProc(h, m, w, l); }
}  // namespace user::detail

BOOL MapDialogRect(HWND, LPRECT rect) { return rect != nullptr; }  // layouts are in pixels already
// The low half is the horizontal base unit and the high half the vertical one.
LONG GetDialogBaseUnits() { return MAKELONG(6, 13); }

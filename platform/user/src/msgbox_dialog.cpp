// The message box as a person sees it: a dialog of text and buttons run in the
// same modal loop as every dialog, so timers and posted messages go on.
#include "internal.h"

namespace user::detail {

namespace {
constexpr int kIconId = 20;
constexpr int kTextId = 0xFFFF;
constexpr int kMargin = 16;
constexpr int kIconGap = 16;  // between the icon and the text

struct Box {
    UINT kind;
    bool hasCancel;
    HICON icon;
};

// The stock icon of an MB_ICON kind, or none.
HICON IconOf(UINT type) {
    switch (type & MB_ICONMASK) {
        case MB_ICONHAND:
            return LoadIcon(nullptr, IDI_HAND);
        case MB_ICONQUESTION:
            return LoadIcon(nullptr, IDI_QUESTION);
        case MB_ICONEXCLAMATION:
            return LoadIcon(nullptr, IDI_EXCLAMATION);
        case MB_ICONASTERISK:
            return LoadIcon(nullptr, IDI_ASTERISK);
    }
    return nullptr;
}

INT_PTR CALLBACK BoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG: {
            SetWindowLongPtr(hwnd, DWLP_USER, lParam);
            const Box* box = reinterpret_cast<const Box*>(lParam);
            if (box->icon) SendDlgItemMessage(hwnd, kIconId, STM_SETICON, reinterpret_cast<WPARAM>(box->icon), 0);
            return TRUE;
        }
        case WM_COMMAND: {
            int id = LOWORD(wParam);
            const Box* box = reinterpret_cast<const Box*>(GetWindowLongPtr(hwnd, DWLP_USER));
            if (id == IDCANCEL && box && !box->hasCancel) {
                // Escape and the close button answer only a box that can be cancelled;
                // a box with just OK answers OK.
                if (box->kind == MB_OK) EndDialog(hwnd, IDOK);
                return TRUE;
            }
            if ((id >= IDOK && id <= IDNO) || id == IDTRYAGAIN || id == IDCONTINUE) EndDialog(hwnd, id);
            return TRUE;
        }
    }
    return FALSE;
}
}  // namespace

int ShowMessageBoxDialog(HWND owner, const std::string& text, const std::string& caption, UINT type) {
    static const struct {
        int ids[3];
        const char* names[3];
    } sets[7] = {{{IDOK}, {"OK"}},
                 {{IDOK, IDCANCEL}, {"OK", "Cancel"}},
                 {{IDABORT, IDRETRY, IDIGNORE}, {"&Abort", "&Retry", "&Ignore"}},
                 {{IDYES, IDNO, IDCANCEL}, {"&Yes", "&No", "Cancel"}},
                 {{IDYES, IDNO}, {"&Yes", "&No"}},
                 {{IDRETRY, IDCANCEL}, {"&Retry", "Cancel"}},
                 {{IDCANCEL, IDTRYAGAIN, IDCONTINUE}, {"Cancel", "&Try Again", "&Continue"}}};
    UINT kind = type & MB_TYPEMASK;
    if (kind > MB_CANCELTRYCONTINUE) kind = MB_OK;
    int count = 0;
    while (count < 3 && sets[kind].ids[count]) ++count;
    UINT def = (type & MB_DEFMASK) >> 8;
    if (static_cast<int>(def) >= count) def = 0;
    const HICON icon = IconOf(type);

    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, DefaultGuiFont());
    RECT r{0, 0, 420, 0};
    DrawText(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    const int textW = std::max<int>(r.right, 120), textH = std::max<int>(r.bottom, 16);
    // The icon stands at the top left with the text beside it, a short text
    // centred on the icon's height.
    const int iconSize = icon ? GetSystemMetrics(SM_CXICON) : 0;
    const int textX = icon ? kMargin + iconSize + kIconGap : kMargin + 4;
    const int contentH = std::max(textH, iconSize);
    const int textY = kMargin + (contentH - textH) / 2;
    const int buttonsW = count * 80 + (count - 1) * 8;
    const int w = std::max(textX + textW + kMargin + 4, buttonsW + 24);
    const int buttonsY = kMargin + contentH + 18;
    const int h = buttonsY + 24 + 12;

    std::vector<DLGITEMLAYOUT> items;
    items.push_back(DLGITEMLAYOUT{kTextId, "Static", text.c_str(), WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0,
                                  static_cast<short>(textX), static_cast<short>(textY), static_cast<short>(textW),
                                  static_cast<short>(textH)});
    for (int i = 0; i < count; ++i) {
        DWORD style = WS_VISIBLE | WS_TABSTOP | (static_cast<UINT>(i) == def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        items.push_back(DLGITEMLAYOUT{static_cast<WORD>(sets[kind].ids[i]), "Button", sets[kind].names[i], style, 0,
                                      static_cast<short>(w - buttonsW - 12 + i * 88), static_cast<short>(buttonsY), 80,
                                      24});
    }
    // The default button comes first in tab order, so that it has the focus.
    if (def) std::swap(items[1], items[1 + def]);
    if (icon)
        items.push_back(DLGITEMLAYOUT{kIconId, "Static", "", WS_VISIBLE | SS_ICON, 0, kMargin, kMargin,
                                      static_cast<short>(iconSize), static_cast<short>(iconSize)});
    DLGLAYOUT layout{};
    layout.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
    layout.cx = static_cast<short>(w);
    layout.cy = static_cast<short>(h);
    layout.caption = caption.c_str();
    layout.items = items.data();
    layout.itemCount = static_cast<UINT>(items.size());
    Box box{kind,
            kind == MB_OKCANCEL || kind == MB_YESNOCANCEL || kind == MB_RETRYCANCEL || kind == MB_CANCELTRYCONTINUE,
            icon};
    INT_PTR r2 = DialogBoxIndirectParam(nullptr, &layout, owner, BoxProc, reinterpret_cast<LPARAM>(&box));
    return r2 > 0 ? static_cast<int>(r2) : sets[kind].ids[def];
}

}  // namespace user::detail

void InitCommonControls() { user::detail::RegisterSystemClasses(); }
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX*) {
    user::detail::RegisterSystemClasses();
    return TRUE;
}

// Run on a real X display with no window manager: a dialog with its keyboard in an
// edit box opens a modal message box; the box is answered with a letter typed through
// xdotool, and the keyboard must then be back in the dialog (the X input focus on
// its window, the edit box focused) so that Alt+letter and Enter typed through
// xdotool reach it. Writes what it saw to RESULT.txt in the folder given as argument
// (one "name value" a line) and keeps a grab of the box as box.bmp; exits 0 when the
// run went to its end.
#include "user/test_hooks.h"
#include "user/user.h"
#include "win32/windows.h"

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

enum { IDC_NAME = 100, IDC_OTHER = 101, IDC_FIRST = 102 };
constexpr UINT_PTR kOpenBox = 1, kAnswerBox = 2, kAfterBox = 3, kEnter = 4, kGiveUp = 5;
constexpr int kSettleMs = 700;
constexpr char kOwnerCaption[] = "Focus probe";
constexpr char kBoxCaption[] = "Probe box";

const DLGITEMLAYOUT kItems[] = {
    {IDC_FIRST, "Edit", "", WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 10, 40, 200, 22},
    {IDC_NAME, "Edit", "", WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 10, 10, 200, 22},
    {IDC_OTHER, "Button", "&Other", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 220, 10, 80, 24},
    {IDOK, "Button", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 10, 75, 80, 24},
    {IDCANCEL, "Button", "Cancel", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 100, 75, 80, 24},
};
const DLGLAYOUT kLayout = {
    WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 100, 100, 320, 110, kOwnerCaption, nullptr, nullptr, 0, kItems, 5};

std::string g_out;
HWND g_dialog = nullptr;
std::map<std::string, std::string> g_seen;
std::string g_commands;

// The title of the window that has the X input focus.
std::string FocusTitle() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    std::string title = "(none)";
    if (!xcb_connection_has_error(c)) {
        std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&free)> focus(
            xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr), &free);
        if (focus && focus->focus > 1) {
            std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> name(
                xcb_get_property_reply(
                    c, xcb_get_property(c, 0, focus->focus, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
                    nullptr),
                &free);
            if (name && xcb_get_property_value_length(name.get()) > 0)
                title.assign(static_cast<const char*>(xcb_get_property_value(name.get())),
                             static_cast<size_t>(xcb_get_property_value_length(name.get())));
            else title = "(unnamed)";
        }
    }
    xcb_disconnect(c);
    return title;
}

void Type(const char* keys) {
    const std::string command = std::string("xdotool key --delay 40 ") + keys;
    if (system(command.c_str()) != 0) g_seen["xdotool"] = "failed";
}

const char* Name(HWND h) {
    if (!h) return "(none)";
    if (h == GetDlgItem(g_dialog, IDC_NAME)) return "edit";
    if (h == g_dialog) return "dialog";
    return "other";
}

void Finish(int code) {
    g_seen["commands"] = g_commands.empty() ? "(none)" : g_commands;
    if (FILE* f = fopen((g_out + "/RESULT.txt").c_str(), "w")) {
        for (const auto& [k, v] : g_seen) fprintf(f, "%s %s\n", k.c_str(), v.c_str());
        fclose(f);
    }
    PostQuitMessage(code);
}

void CALLBACK Step(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(g_dialog, id);
    switch (id) {
        case kOpenBox: {
            g_seen["focus-before"] = FocusTitle();
            g_seen["control-before"] = Name(GetFocus());
            SetTimer(g_dialog, kAnswerBox, kSettleMs, Step);
            UserSetMessageBoxAutoAnswer(FALSE);
            const int answer = MessageBox(g_dialog, "Do you want to save the project before you exit?", kBoxCaption,
                                          MB_YESNOCANCEL | MB_ICONQUESTION);
            g_seen["answer"] = answer == IDNO ? "no" : answer == IDYES ? "yes" : std::to_string(answer);
            SetTimer(g_dialog, kAfterBox, kSettleMs, Step);
            break;
        }
        case kAnswerBox: {
            g_seen["focus-in-box"] = FocusTitle();
            HWND box = FindWindow("#32770", kBoxCaption);
            if (box) {
                UpdateWindow(box);
                UserGrabWindowToFile(box, (g_out + "/box.bmp").c_str());
                UserSaveGrabForPeople(box, "xfocus-message-box-letters.bmp");
            }
            Type("n");  // the box's Yes button has the focus: N is the No button's letter
            break;
        }
        case kAfterBox:
            g_seen["focus-after"] = FocusTitle();
            g_seen["control-after"] = Name(GetFocus());
            g_seen["active-after"] = Name(GetActiveWindow());
            Type("alt+o");  // the dialog's own button by its letter, the keyboard staying put
            SetTimer(g_dialog, kEnter, kSettleMs, Step);
            break;
        case kEnter:
            g_seen["control-after-letter"] = Name(GetFocus());
            Type("Return");  // the default button: ends the run
            break;
        case kGiveUp:
            g_seen["gave-up"] = "yes";
            Finish(3);
            break;
    }
}

INT_PTR CALLBACK DialogProc(HWND, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_INITDIALOG) return TRUE;
    if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        const int id = LOWORD(wParam);
        g_commands += id == IDOK ? "ok," : id == IDC_OTHER ? "other," : id == IDCANCEL ? "cancel," : "?,";
        if (id == IDOK) Finish(0);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    g_out = argv[1];
    g_dialog = CreateDialogIndirectParam(nullptr, &kLayout, nullptr, DialogProc, 0);
    if (!g_dialog) return 2;
    // The keyboard starts in the second edit box, not the dialog's first tab stop.
    SetFocus(GetDlgItem(g_dialog, IDC_NAME));
    SetTimer(g_dialog, kOpenBox, kSettleMs, Step);
    SetTimer(g_dialog, kGiveUp, 20000, Step);
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0)) {
        if (!IsDialogMessage(g_dialog, &m)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
    DestroyWindow(g_dialog);
    return static_cast<int>(m.wParam);
}

#pragma once
// Shared by the wizard's tests: a frame layout registered in code (the program's own main
// window brings its own), a pump for the thread's messages, and a frame that records the
// drags its pages ask for.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include <string>

#include "testing/temp_dir.h"
#include "testing/window_support.h"
#include "ui/registry_helpers.h"
#include "user/test_hooks.h"
#include "wizard/record_burn_page.h"
#include "wizard/wizard_frame.h"
#include "wizard/wizard_resource.h"

namespace wizard_test {

constexpr UINT kFrameLayoutId = 102;

inline void RegisterFrameLayout() {
    static const DLGITEMLAYOUT items[] = {
        {IDC_WIZARD_PLACEHOLDER, "Static", "", 0, 0, 16, 11, 763, 540},
        {IDC_WIZARD_BACK, "Button", "<< Back", WS_VISIBLE | WS_TABSTOP, 0, 201, 559, 191, 34},
        {IDC_WIZARD_NEXT, "Button", "Next >>", WS_VISIBLE | WS_TABSTOP, 0, 392, 559, 182, 34},
        {IDC_WIZARD_FINISH, "Button", "Finish", WS_VISIBLE | WS_TABSTOP, 0, 392, 559, 182, 34},
        {IDC_WIZARD_CANCEL, "Button", "Cancel", WS_VISIBLE | WS_TABSTOP, 0, 575, 559, 188, 34},
    };
    static const DLGLAYOUT layout = {WS_POPUP | WS_VISIBLE,
                                     0,
                                     0,
                                     0,
                                     788,
                                     600,
                                     "Wizard",
                                     nullptr,
                                     nullptr,
                                     9,
                                     items,
                                     static_cast<UINT>(std::size(items))};
    ::RegisterDialogLayout(AfxGetResourceHandle(), MAKEINTRESOURCE(kFrameLayoutId), &layout);
}

// The filter modules the capture engine's chains create through the registry.
inline void RegisterFilterModules() {
    for (const char* module : {"KVColorSpaceConverter.so", "KVVideoDownSampler.so", "KVInvert.so", "kvmpeg2enc.so"})
        testing_support::RegisterModule(module);
}

using testing_support::Pump;
using testing_support::PumpUntil;

// A frame shown modeless, as the tests drive it; it counts the caption drags it is asked for.
class TestFrame : public CWizardFrameDialog {
public:
    TestFrame() : CWizardFrameDialog(kFrameLayoutId) {}
    int drags = 0;
    int steps = -1;
    BOOL finishShown = FALSE;
    void SetStepNumber(int n) override { steps = n; }
    void ShowFinishButton(BOOL show) override { finishShown = show; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_NCLBUTTONDOWN && wParam == HTCAPTION) {
            ++drags;
            return 0;
        }
        return CWizardFrameDialog::WindowProc(message, wParam, lParam);
    }
};

inline BOOL IsEnabled(CWnd& frame, int id) { return ::IsWindowEnabled(::GetDlgItem(frame.m_hWnd, id)); }

// Empties a key, subkeys included: the tests of one program share its registry.
inline void ClearRegistryKey(HKEY hive, const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(hive, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
    char name[256];
    for (;;) {
        DWORD length = sizeof name;
        if (RegEnumKeyEx(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        const std::string sub = path + "\\" + name;
        ClearRegistryKey(hive, sub);
        if (RegDeleteKey(hive, sub.c_str()) != ERROR_SUCCESS) break;
    }
    for (;;) {
        DWORD length = sizeof name;
        if (RegEnumValue(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        if (RegDeleteValue(key, name) != ERROR_SUCCESS) break;
    }
    RegCloseKey(key);
}

inline void ClearSuiteRegistry() {
    for (HKEY hive : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) ClearRegistryKey(hive, SUITE_REGISTRY_KEY);
}

// Answers the next dialog of this thread that has control `controlId`, once it shows, with
// the command `command` (IDOK, IDCANCEL): for the modal dialogs a page opens.
inline void AnswerDialogWhenShown(int controlId, int command) {
    static int s_control = 0, s_command = 0;
    s_control = controlId;
    s_command = command;
    ::SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) {
        HWND found = nullptr;
        ::EnumThreadWindows(
            ::GetCurrentThreadId(),
            [](HWND window, LPARAM result) -> BOOL {
                if (!::IsWindowVisible(window) || !::GetDlgItem(window, s_control)) return TRUE;
                *reinterpret_cast<HWND*>(result) = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&found));
        if (!found) return;
        ::KillTimer(nullptr, id);
        ::PostMessage(found, WM_COMMAND, static_cast<WPARAM>(s_command), 0);
    });
}

// Delivers the record page's running timers about once a second of real time and the
// messages posted in between, until `done` or the time runs out; `observe` looks on after
// each step.
inline bool DriveRecordPage(
    CRecordBurnPage& page, const std::function<bool()>& done, int seconds,
    const std::function<void()>& observe = [] {}) {
    const DWORD end = GetTickCount() + static_cast<DWORD>(seconds) * 1000;
    DWORD nextTick = GetTickCount();
    while (!done()) {
        if (GetTickCount() > end) return false;
        Pump();
        observe();
        if (GetTickCount() >= nextTick) {
            nextTick += 1000;
            // A copy: a tick may start or stop timers.
            std::map<UINT, UINT> running = page.RunningTimers();
            for (const auto& [id, period] : running) {
                page.Tick(id);
                Pump();
                observe();
                if (done()) return true;
            }
        }
        Sleep(20);
    }
    return true;
}

}  // namespace wizard_test

#pragma once
// Shared by the wizard's tests: a frame layout registered in code (the program's own main
// window brings its own), a pump for the thread's messages, and a frame that records the
// drags its pages ask for.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "testing/temp_dir.h"
#include "user/test_hooks.h"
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

inline void Pump() {
    MSG m;
    while (::PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&m);
        ::DispatchMessage(&m);
    }
    UserProcessPending();
}

inline bool PumpUntil(const std::function<bool()>& done, int ms = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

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

}  // namespace wizard_test

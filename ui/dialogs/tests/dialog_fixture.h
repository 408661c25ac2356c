#pragma once
// Shared by the dialog tests: layouts registered in code, a pump for the
// thread's messages, OLE for the test's thread.
#include <gtest/gtest.h>

#include "mfc/afxole.h"
#include "mfc/afxwin.h"
#include "user/test_hooks.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace dialog_test {

inline void Register(UINT id, const DLGLAYOUT& layout) {
    ASSERT_TRUE(::RegisterDialogLayout(AfxGetResourceHandle(), MAKEINTRESOURCE(id), &layout));
}

inline void Pump() {
    MSG m;
    while (::PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&m);
        ::DispatchMessage(&m);
    }
    UserProcessPending();
}

inline bool PumpUntil(const std::function<bool()>& done, int ms = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// OLE for the test's thread, as a program's start-up sets it up.
class OleTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(AfxOleInit()); }
    void TearDown() override { ::OleUninitialize(); }
};

}  // namespace dialog_test

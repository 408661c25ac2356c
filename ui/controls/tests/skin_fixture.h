#pragma once
// Shared by the control tests: a dialog from a layout shown offscreen, pixels of
// its grab, and pixels of the generated strips the tests embed.
#include <gtest/gtest.h>

#include "mfc/afxwin.h"
#include "testing/window_support.h"
#include "user/test_hooks.h"

namespace ui_controls_test {

// Strips the tests embed (tests/res/resources.txt).
enum : UINT { kButtonStrip = 200, kProgressStrip = 201, kSpinStrip = 202, kComboArrow = 203 };

using testing_support::Pump;

// A pixel of an embedded strip.
inline COLORREF StripPixel(UINT id, int x, int y) {
    HBITMAP strip = ::LoadBitmap(::GetModuleHandle(nullptr), MAKEINTRESOURCE(id));
    EXPECT_NE(strip, nullptr);
    COLORREF c = UserBitmapPixel(strip, x, y);
    ::DeleteObject(strip);
    return c;
}

using testing_support::Grab;

}  // namespace ui_controls_test

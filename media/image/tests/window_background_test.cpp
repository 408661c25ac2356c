// How the programs use the image class: a window whose background is a JPEG
// resource, painted once as a bitmap and once with a DIB pattern brush.
#include <gtest/gtest.h>

#include "image/dib_image.h"
#include "image_support.h"
#include "user/test_hooks.h"
#include "user/user.h"
#include "win32/windows.h"

namespace {

constexpr int kWidth = 120, kHeight = 80;

struct Background {
    HBITMAP bitmap = nullptr;
    HBRUSH brush = nullptr;
};

Background& Painted() {
    static Background b;
    return b;
}

// The left half shows the bitmap, the right half is filled with the brush.
LRESULT CALLBACK SkinnedProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, Painted().bitmap);
        BitBlt(dc, 0, 0, kWidth / 2, kHeight, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
        RECT right{kWidth / 2, 0, kWidth, kHeight};
        FillRect(dc, &right, Painted().brush);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

TEST(WindowBackground, JpegResourceAsBitmapAndPatternBrush) {
    const std::vector<uint8_t> jpeg = image_test::EncodeJpeg(image_test::Gradient(kWidth, kHeight), {});
    image_test::ResourceScope resources;
    resources.Add(129, jpeg);
    resources.Commit();
    const HINSTANCE module = image_test::ResourceScope::Module();

    // As the programs do it: decode, take a bitmap, free.
    CDibImage image;
    ASSERT_TRUE(LoadJpegResource(&image, module, 129));
    ASSERT_TRUE(image.CreateBitmap(&Painted().bitmap));
    const image_test::Picture decoded = image_test::FromImage(image);
    image.Free();
    // And again for the pattern brush, made from the packed DIB.
    CDibImage again;
    ASSERT_TRUE(LoadJpegResource(&again, module, 129));
    Painted().brush = CreateDIBPatternBrushPt(GlobalLock(again.GetHandle()), DIB_RGB_COLORS);
    GlobalUnlock(again.GetHandle());
    again.Free();
    ASSERT_NE(Painted().brush, nullptr);

    WNDCLASS wc{};
    wc.lpfnWndProc = SkinnedProc;
    wc.lpszClassName = "SkinnedBackground";
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND window = CreateWindowEx(0, "SkinnedBackground", "Background", WS_POPUP, 0, 0, kWidth, kHeight, nullptr,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOW);
    HBITMAP grab = UserGrabWindow(window);
    ASSERT_NE(grab, nullptr);
    EXPECT_TRUE(UserSaveGrabForPeople(window, "image_window_background.bmp"));
    // Both halves show the decoded picture where they stand (the brush starts at the
    // window's origin, so its pattern lines up with the bitmap's).
    for (int x : {0, 10, 59, 60, 61, 119}) {
        for (int y : {0, 33, 79}) {
            const uint8_t* p = decoded.At(x, y);
            EXPECT_EQ(UserBitmapPixel(grab, x, y), RGB(p[0], p[1], p[2])) << x << "," << y;
        }
    }
    DeleteObject(grab);
    DestroyWindow(window);
    DeleteObject(Painted().bitmap);
    DeleteObject(Painted().brush);
}

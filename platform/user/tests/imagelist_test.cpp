// Image lists: adding strips, masks, replacing, removing and drawing.
#include "ui_fixture.h"

namespace {

using user_test::Canvas;

// A bitmap of `cells` cells of w x h, cell k filled with colors[k], with a
// `key`-coloured square in the middle of each cell.
HBITMAP Strip(int w, int h, const std::vector<COLORREF>& colors, COLORREF key) {
    // The bitmap starts out entirely in the key colour. For 16 x 16 cells, cell 1 spans columns 16
    // to 31 and its square covers columns 20 to 27 and rows 4 to 11. Passing the fill colour as
    // key gives plain cells without a visible square.
    Canvas strip(w * static_cast<int>(colors.size()), h, key);
    for (size_t k = 0; k < colors.size(); ++k) {
        RECT r{static_cast<LONG>(k) * w, 0, static_cast<LONG>(k + 1) * w, h};
        strip.Fill(r, colors[k]);
        strip.Fill(RECT{r.left + w / 4, h / 4, r.left + 3 * w / 4, 3 * h / 4}, key);
    }
    return strip.Take();
}

// Draws image i onto a white 16 x 16 bitmap and reads the corner and middle pixels.
std::pair<COLORREF, COLORREF> DrawnPixels(HIMAGELIST list, int i, UINT style) {
    // White stands for whatever is under the image, so a transparent pixel reads back as white.
    // With the cells of Strip, (1, 1) is outside the middle square and (8, 8) inside it.
    Canvas target(16, 16, RGB(255, 255, 255));
    // EXPECT is used because ASSERT returns without a value and so cannot appear in a function
    // that returns one.
    EXPECT_TRUE(ImageList_Draw(list, i, target.dc, 0, 0, style));
    return {GetPixel(target.dc, 1, 1), GetPixel(target.dc, 8, 8)};
}

const COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kGreen = RGB(0, 255, 0), kWhite = RGB(255, 255, 255);

TEST(ImageList, AStripAddsOneImagePerCell) {
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32, 0, 10);
    ASSERT_NE(list, nullptr);
    HBITMAP strip = Strip(16, 16, {kRed, kBlue, kGreen}, kRed);
    // The count of images comes from the width, 48 / 16 = 3, and the result is the index of the
    // first one added: 0, then 3. The list copies the pixels, so the same strip can be added
    // twice. Image 4 is thus the second cell of the second copy, blue.
    EXPECT_EQ(ImageList_Add(list, strip, nullptr), 0);
    EXPECT_EQ(ImageList_Add(list, strip, nullptr), 3);
    EXPECT_EQ(ImageList_GetImageCount(list), 6);
    EXPECT_EQ(DrawnPixels(list, 4, ILD_NORMAL).first, kBlue);
    int cx = 0, cy = 0;
    ASSERT_TRUE(ImageList_GetIconSize(list, &cx, &cy));
    EXPECT_EQ(cx, 16);
    DeleteObject(strip);
    ImageList_Destroy(list);
}

TEST(ImageList, MaskedImagesLeaveTheKeyColourTransparentOnlyWithAMask) {
    HBITMAP strip = Strip(16, 16, {kBlue}, RGB(0, 0, 0));
    struct Case {
        UINT flags;
        COLORREF middle;
    } cases[] = {{ILC_COLOR32 | ILC_MASK, kWhite}, {ILC_COLOR32, RGB(0, 0, 0)}};
    // With ILC_MASK the black square becomes transparent and the white target shows through. A
    // list without a mask has nowhere to record that, so the square stays black.
    for (const Case& c : cases) {
        HIMAGELIST list = ImageList_Create(16, 16, c.flags, 1, 1);
        ASSERT_EQ(ImageList_AddMasked(list, strip, RGB(0, 0, 0)), 0);
        auto px = DrawnPixels(list, 0, ILD_TRANSPARENT);
        EXPECT_EQ(px.first, kBlue) << c.flags;
        EXPECT_EQ(px.second, c.middle) << c.flags;
        ImageList_Destroy(list);
    }
    DeleteObject(strip);
}

TEST(ImageList, ReplaceRemoveAndResize) {
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
    HBITMAP red = Strip(16, 16, {kRed, kRed}, kRed), green = Strip(16, 16, {kGreen}, kGreen);
    ImageList_Add(list, red, nullptr);
    ASSERT_TRUE(ImageList_Replace(list, 1, green, nullptr));
    EXPECT_EQ(DrawnPixels(list, 1, ILD_NORMAL).second, kGreen);
    // The list holds images 0 and 1, so index 2 is just past the end, and Replace does not append.
    EXPECT_FALSE(ImageList_Replace(list, 2, green, nullptr));
    // Removing image 0 moves the later ones down, so the green image is now at index 0.
    ASSERT_TRUE(ImageList_Remove(list, 0));
    EXPECT_EQ(ImageList_GetImageCount(list), 1);
    EXPECT_EQ(DrawnPixels(list, 0, ILD_NORMAL).second, kGreen);
    EXPECT_FALSE(ImageList_Draw(list, 5, nullptr, 0, 0, ILD_NORMAL));
    ASSERT_TRUE(ImageList_RemoveAll(list));
    EXPECT_EQ(ImageList_GetImageCount(list), 0);
    ImageList_Add(list, red, nullptr);
    // A new size discards the images held so far, so the count drops to 0.
    ASSERT_TRUE(ImageList_SetIconSize(list, 8, 8));
    EXPECT_EQ(ImageList_GetImageCount(list), 0);
    // The count can be raised without supplying bitmaps; the new entries wait to be filled by
    // Replace.
    ASSERT_TRUE(ImageList_SetImageCount(list, 3));
    EXPECT_EQ(ImageList_GetImageCount(list), 3);
    DeleteObject(red);
    DeleteObject(green);
    ImageList_Destroy(list);
}

TEST(ImageList, IconsGoInAndComeOut) {
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
    HBITMAP blue = Strip(16, 16, {kBlue}, kBlue);
    ImageList_Add(list, blue, nullptr);
    // This makes a new icon that belongs to the caller. Adding it below copies its image, so it is
    // destroyed separately from the list.
    HICON icon = ImageList_GetIcon(list, 0, ILD_NORMAL);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(ImageList_AddIcon(list, icon), 1);
    EXPECT_EQ(DrawnPixels(list, 1, ILD_NORMAL).second, kBlue);
    // Index 7 is out of range for a list of two. An index of -1 would append instead, which is
    // what ImageList_AddIcon does.
    EXPECT_EQ(ImageList_ReplaceIcon(list, 7, icon), -1);
    DestroyIcon(icon);
    DeleteObject(blue);
    ImageList_Destroy(list);
}

TEST(ImageList, BadHandlesAndSizesAreRefused) {
    EXPECT_EQ(ImageList_Create(0, 16, ILC_COLOR32, 1, 1), nullptr);
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
    ASSERT_TRUE(ImageList_Destroy(list));
    // Once destroyed, the handle must be recognised as stale: a second destroy fails, the count
    // reads 0 and adding gives -1.
    EXPECT_FALSE(ImageList_Destroy(list));
    EXPECT_EQ(ImageList_GetImageCount(list), 0);
    EXPECT_EQ(ImageList_Add(list, nullptr, nullptr), -1);
    HIMAGELIST live = ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
    EXPECT_EQ(ImageList_Add(live, reinterpret_cast<HBITMAP>(live), nullptr), -1);  // not a bitmap
    ImageList_Destroy(live);
}

}  // namespace

/*
 * Loads skins from resources of the test program itself and checks the objects that come back. One
 * test follows a good skin from LoadSkin through QueryInterface to the cell rectangles and cut
 * bitmaps. Another feeds in one wrong part at a time and expects the output pointer to stay
 * untouched. The last goes through COM registration instead of calling the factory directly.
 */
#include <gtest/gtest.h>

#include "pack/pack.h"
#include "skin/skin.h"
#include "skin_loader.h"
#include "testing/temp_dir.h"
#include "user/test_hooks.h"
#include "win32/windows.h"

namespace {

// Uses EXPECT because ASSERT cannot be used in a function that returns a value.
com::ComPtr<ISkinLoader> NewLoader() {
    com::ComPtr<ISkinLoader> loader;
    EXPECT_EQ(skin::CreateSkinLoader(IID_ISkinLoader, reinterpret_cast<void**>(&loader)), S_OK);
    return loader;
}

TEST(SkinLoader, HandsOutNamedCellsOfTheStrip) {
    auto loader = NewLoader();
    HINSTANCE self = GetModuleHandle(nullptr);
    IUnknown* skin = nullptr;
    ASSERT_EQ(loader->LoadSkin(self, 159, "IMG", "good.txt", &skin), S_OK);
    com::ComPtr<ISkinCells> cells;
    ASSERT_EQ(skin->QueryInterface(IID_ISkinCells, reinterpret_cast<void**>(&cells)), S_OK);
    // The reference held by cells keeps the skin object alive from here on.
    skin->Release();

    ASSERT_EQ(cells->GetCellCount(), 4);
    const char* name = nullptr;
    RECT r{};
    ASSERT_EQ(cells->GetCellInfo(2, &name, &r), S_OK);
    EXPECT_STREQ(name, "Pressed");
    EXPECT_EQ(r.left, 240);
    EXPECT_EQ(r.right, 320);
    // Four cells end at index 3, so 4 is the first one out of range.
    EXPECT_EQ(cells->GetCellInfo(4, &name, &r), E_INVALIDARG);

    // The shape cell is key red outside the rounded body: its corner says it was
    // cut from x 80, not from the start of the strip.
    HBITMAP shape = nullptr;
    ASSERT_EQ(cells->GetCellBitmap("shape", &shape), S_OK);
    BITMAP info{};
    ASSERT_TRUE(GetObject(shape, sizeof info, &info));
    EXPECT_EQ(info.bmWidth, 80);
    EXPECT_EQ(info.bmHeight, 24);
    EXPECT_EQ(UserBitmapPixel(shape, 0, 0), RGB(255, 0, 0));
    DeleteObject(shape);
    HBITMAP normal = nullptr;
    ASSERT_EQ(cells->GetCellBitmap("NORMAL", &normal), S_OK);
    // A corner of another colour shows that the two names led to different parts of the strip.
    EXPECT_NE(UserBitmapPixel(normal, 0, 0), RGB(255, 0, 0));
    DeleteObject(normal);

    // Starts non-null to prove that a failed lookup clears the output.
    HBITMAP none = reinterpret_cast<HBITMAP>(1);
    EXPECT_EQ(cells->GetCellBitmap("Hover", &none), E_INVALIDARG);
    EXPECT_EQ(none, nullptr);
}

TEST(SkinLoader, FailsWithoutWritingWhenAPartIsMissingOrWrong) {
    struct Case {
        int image;
        const char* type;
        const char* table;
    } cases[] = {
        {160, "IMG", "good.txt"},       // no such strip
        {159, "IMG", "missing.txt"},    // no such table
        {159, "BMP", "good.txt"},       // another type
        {159, "IMG", "outside.txt"},    // a cell leaves the strip
        {159, "IMG", "malformed.txt"},  // a line without its height
        {159, "IMG", "empty.txt"},      // no cells at all
    };
    auto loader = NewLoader();
    // A marker that is only compared, never dereferenced; any write by a failing LoadSkin would
    // replace it.
    IUnknown* const untouched = reinterpret_cast<IUnknown*>(0x1);
    for (const Case& c : cases) {
        IUnknown* out = untouched;
        EXPECT_EQ(loader->LoadSkin(GetModuleHandle(nullptr), c.image, c.type, c.table, &out), E_FAIL) << c.table;
        EXPECT_EQ(out, untouched) << c.table;
    }
}

TEST(SkinLoader, IsCreatedByItsProgIdOnceRegistered) {
    CoInitialize(nullptr);
    // Registration must come first, because the ProgID lookup and CoCreateInstance both depend on
    // it.
    ASSERT_TRUE(testing_support::RegisterModule("KvSkinCom.so"));

    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID(u"Kavrion.Skin.1", &clsid), S_OK);
    EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_KavrionSkinLoader));
    com::ComPtr<ISkinLoader> loader;
    EXPECT_EQ(
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ISkinLoader, reinterpret_cast<void**>(&loader)),
        S_OK);
}

}  // namespace

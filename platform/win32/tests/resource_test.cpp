/*
 * Checks that resources and string tables built into a program can be found, measured and read.
 * Raw resources go through ResourceText, which turns find, load, lock and size into one string to
 * compare; strings go through LoadString and LoadStringW. The last test loads a second module to
 * show that the same ids lead to different data under another module handle, and that lookups fail
 * once that module is unloaded.
 */
#include <gtest/gtest.h>

#include <string>

#include "win32/windows.h"

namespace {

std::string ResourceText(HMODULE module, LPCSTR name, LPCSTR type) {
    HRSRC info = FindResource(module, name, type);
    if (!info) return "<none>";
    HGLOBAL loaded = LoadResource(module, info);
    const char* data = static_cast<const char*>(LockResource(loaded));
    // The length has to come from SizeofResource, because resource data carries no closing NUL.
    return std::string(data, SizeofResource(module, info));
}

}  // namespace

TEST(Resources, FoundByIdNameAndTypeInTheProgram) {
    EXPECT_EQ(ResourceText(nullptr, MAKEINTRESOURCE(201), RT_RCDATA), "two hundred and one");
    // The program's own handle reaches the same table as a null module does.
    EXPECT_EQ(ResourceText(GetModuleHandle(nullptr), MAKEINTRESOURCE(138), RT_BITMAP), "BM-not-really-a-bitmap\n");
    EXPECT_EQ(ResourceText(nullptr, "IDR_HELP", RT_HTML), "<html><body>help</body></html>\n");
    EXPECT_EQ(ResourceText(nullptr, "idr_help", RT_HTML), "<html><body>help</body></html>\n");  // without case
    EXPECT_EQ(ResourceText(nullptr, MAKEINTRESOURCE(7), "JPEG"), "two hundred and one");
    // A leading # turns the text into a number, so this is id 7 again, and the type name matches
    // without case.
    EXPECT_EQ(ResourceText(nullptr, "#7", "jpeg"), "two hundred and one");
    EXPECT_EQ(ResourceText(nullptr, "Named Item", "CUSTOM"), "BM-not-really-a-bitmap\n");
    // A file made by another target at build time.
    EXPECT_EQ(ResourceText(nullptr, MAKEINTRESOURCE(300), RT_RCDATA), "made at build time");
}

TEST(Resources, MissingResourcesSayWhatIsMissing) {
    EXPECT_EQ(FindResource(nullptr, MAKEINTRESOURCE(999), RT_RCDATA), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    // 201 exists, but the program has nothing of type RT_DIALOG, so the error names the type and
    // not the id.
    EXPECT_EQ(FindResource(nullptr, MAKEINTRESOURCE(201), RT_DIALOG), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
    EXPECT_EQ(FindResource(nullptr, MAKEINTRESOURCE(201), "RCDATA"), nullptr);  // a name, not RT_RCDATA
    EXPECT_EQ(LoadResource(nullptr, nullptr), nullptr);
    EXPECT_EQ(SizeofResource(nullptr, nullptr), 0u);
}

TEST(LoadString, ReadsTheStringTable) {
    // Strings are stored in blocks of 16, and id / 16 + 1 gives the block: 15 falls in block 1, 16
    // in block 2 and 65535 in block 4096. The text for 101 is split into pieces because a hex
    // escape swallows the hex digits after it, such as the e that follows 9F.
    const struct {
        UINT id;
        const char* text;
    } cases[] = {
        {1, "One"},
        {15, "Fifteen, the end of block 1"},
        {16, "Sixteen, the start of block 2"},
        {100, "Tab\there, \"quoted\", back\\slash\nnew line"},
        {101,
         "Gr\xC3\xBC\xC3\x9F"
         "e \xE2\x80\x93 \xC3\xBCn\xC3\xAF"
         "c\xC3\xB6"
         "d\xC3\xA9"},
        {200, "From the second file A\xC3\xA9"},
        {65535, "The last id"},
    };
    for (const auto& c : cases) {
        char buffer[128];
        int length = LoadString(GetModuleHandle(nullptr), c.id, buffer, sizeof buffer);
        EXPECT_STREQ(buffer, c.text) << c.id;
        // The length counts UTF-8 bytes without the NUL: 23 for id 101, which has 15 characters.
        EXPECT_EQ(length, static_cast<int>(std::string(c.text).size())) << c.id;
    }
    // Filled beforehand, so that an empty buffer proves the failed call wrote a NUL.
    char buffer[16] = "untouched";
    EXPECT_EQ(LoadString(nullptr, 2, buffer, sizeof buffer), 0);  // a hole in block 1
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(LoadString(nullptr, 102, buffer, sizeof buffer), 0);   // an empty string
    EXPECT_EQ(LoadString(nullptr, 5000, buffer, sizeof buffer), 0);  // no such block
}

TEST(LoadString, CutsToTheBufferOnACharacterBoundary) {
    char buffer[4];
    EXPECT_EQ(LoadString(nullptr, 1, buffer, sizeof buffer), 3);
    EXPECT_STREQ(buffer, "One");
    char two[3];
    EXPECT_EQ(LoadString(nullptr, 1, two, sizeof two), 2);
    EXPECT_STREQ(two, "On");
    // "Grü": the ü (two bytes) does not fit in 3 bytes after "Gr", so it is left out whole.
    char cut[4];
    EXPECT_EQ(LoadString(nullptr, 101, cut, sizeof cut), 2);
    EXPECT_STREQ(cut, "Gr");
    EXPECT_EQ(LoadString(nullptr, 1, nullptr, 10), 0);
}

TEST(LoadString, WideCopiesAndReadOnlyPointer) {
    WCHAR buffer[8];
    // Wide lengths count UTF-16 units: 8 places hold 7 units and the NUL, so the text stops after
    // the dash.
    EXPECT_EQ(LoadStringW(nullptr, 101, buffer, 8), 7);
    EXPECT_EQ(std::u16string(buffer), u"Gr\u00fc\u00dfe \u2013");
    const WCHAR* direct = nullptr;
    // With size 0 nothing is copied: the buffer argument is taken as the address of a pointer,
    // which is set to the string inside the resource. That string has no NUL of its own, so the
    // returned length must go with it.
    int length = LoadStringW(nullptr, 1, reinterpret_cast<LPWSTR>(&direct), 0);
    ASSERT_EQ(length, 3);
    EXPECT_EQ(std::u16string(direct, 3), u"One");
}

TEST(Resources, EachModuleHasItsOwnTable) {
    HMODULE module = LoadLibrary("Win32TestModule.dll");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(ResourceText(module, MAKEINTRESOURCE(201), RT_RCDATA), "the module's own data");
    char buffer[64];
    EXPECT_EQ(LoadString(module, 1, buffer, sizeof buffer), 17);
    EXPECT_STREQ(buffer, "One in the module");
    EXPECT_EQ(LoadString(nullptr, 1, buffer, sizeof buffer), 3);  // the program's is another
    EXPECT_TRUE(FreeLibrary(module));
    // Unloaded: its table went with it.
    EXPECT_EQ(FindResource(module, MAKEINTRESOURCE(201), RT_RCDATA), nullptr);
}

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mfc/afx.h"

namespace {

// A string-table block as a module carries it: 16 counted UTF-16 strings.
std::vector<BYTE> StringBlock(const std::vector<std::u16string>& strings) {
    std::vector<BYTE> out;
    for (size_t i = 0; i < 16; ++i) {
        std::u16string s = i < strings.size() ? strings[i] : u"";
        WORD n = static_cast<WORD>(s.size());
        out.push_back(static_cast<BYTE>(n & 0xFF));
        out.push_back(static_cast<BYTE>(n >> 8));
        for (char16_t c : s) {
            out.push_back(static_cast<BYTE>(c & 0xFF));
            out.push_back(static_cast<BYTE>(c >> 8));
        }
    }
    return out;
}

void MarkerInProgram() {}

class ResourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        programBlock_ = StringBlock({u"Saved %s (%d)", u"", std::u16string(1000, u'w') + u"\u00e9", u"%H:%M"});
        programTable_[0] = {6, nullptr, 2, nullptr, programBlock_.data(), static_cast<DWORD>(programBlock_.size())};
        LumetraRegisterResources(reinterpret_cast<const void*>(&MarkerInProgram), programTable_, 1);
        // A second module stands in for a language library: this MFC library itself.
        libraryBlock_ = StringBlock({u"Gespeichert %s (%d)"});
        libraryTable_[0] = {6, nullptr, 2, nullptr, libraryBlock_.data(), static_cast<DWORD>(libraryBlock_.size())};
        LumetraRegisterResources(reinterpret_cast<const void*>(&AfxGetResourceHandle), libraryTable_, 1);
    }
    void TearDown() override {
        AfxSetResourceHandle(nullptr);
        LumetraUnregisterResources(programTable_);
        LumetraUnregisterResources(libraryTable_);
    }

    std::vector<BYTE> programBlock_, libraryBlock_;
    LUMETRA_RESOURCE programTable_[1];
    LUMETRA_RESOURCE libraryTable_[1];
};

TEST_F(ResourceTest, LoadStringFromProgramAndResourceHandle) {
    EXPECT_EQ(AfxGetResourceHandle(), GetModuleHandle(nullptr));

    CString s;
    ASSERT_TRUE(s.LoadString(16));
    EXPECT_STREQ(s, "Saved %s (%d)");
    s.Format(16u, "a.ilj", 3);
    EXPECT_STREQ(s, "Saved a.ilj (3)");

    // Longer than any first guess at a buffer, with a character beyond ASCII.
    ASSERT_TRUE(s.LoadString(18));
    EXPECT_EQ(s.GetLength(), 1002);
    EXPECT_STREQ(s.Right(3), "w\xc3\xa9");

    // An empty or missing string loads nothing and leaves the text.
    s = "keep";
    EXPECT_FALSE(s.LoadString(17));
    EXPECT_FALSE(s.LoadString(40));
    EXPECT_STREQ(s, "keep");

    // MAKEINTRESOURCE as a text pointer loads the string.
    EXPECT_STREQ(CString(MAKEINTRESOURCE(16)), "Saved %s (%d)");
    CString t;
    t = MAKEINTRESOURCE(19);
    EXPECT_STREQ(t, "%H:%M");
    EXPECT_STREQ(CTimeSpan(3600 + 120).Format(19u), "01:02");

    // A language library made the resource handle replaces the program's strings.
    HINSTANCE library = win32::ModuleFromAddress(reinterpret_cast<const void*>(&AfxGetResourceHandle));
    ASSERT_NE(library, nullptr);
    ASSERT_NE(library, GetModuleHandle(nullptr));
    AfxSetResourceHandle(library);
    EXPECT_EQ(AfxGetResourceHandle(), library);
    ASSERT_TRUE(s.LoadString(16));
    EXPECT_STREQ(s, "Gespeichert %s (%d)");
    EXPECT_FALSE(s.LoadString(18));  // the library has no such string
    // An explicit module still reads that module.
    ASSERT_TRUE(s.LoadString(GetModuleHandle(nullptr), 18));
    AfxSetResourceHandle(nullptr);
    ASSERT_TRUE(s.LoadString(16));
    EXPECT_STREQ(s, "Saved %s (%d)");
}

TEST_F(ResourceTest, LibraryReadsItsOwnResourcesInsideManageState) {
    HMODULE module = LoadLibrary(MFC_STATE_MODULE_PATH);
    ASSERT_NE(module, nullptr);
    using OwnHandle = HINSTANCE (*)();
    using Load = BOOL (*)(UINT, char*, int);
    // Through void (*)(), the generic function type, as FARPROC's own type warns.
    auto proc = [module](LPCSTR name) { return reinterpret_cast<void (*)()>(GetProcAddress(module, name)); };
    auto ownHandle = reinterpret_cast<OwnHandle>(proc("StateModuleOwnHandle"));
    auto load = reinterpret_cast<Load>(proc("StateModuleLoadString"));
    auto loadUnmanaged = reinterpret_cast<Load>(proc("StateModuleLoadStringUnmanaged"));
    ASSERT_TRUE(ownHandle && load && loadUnmanaged);

    EXPECT_EQ(ownHandle(), module);
    char text[64];
    ASSERT_TRUE(load(16, text, sizeof text));
    EXPECT_STREQ(text, "Module text");
    // Without AFX_MANAGE_STATE the library reads the program's resources.
    ASSERT_TRUE(loadUnmanaged(16, text, sizeof text));
    EXPECT_STREQ(text, "Saved %s (%d)");
    // The program's state is back after the call.
    EXPECT_EQ(AfxGetInstanceHandle(), GetModuleHandle(nullptr));
    EXPECT_EQ(AfxGetResourceHandle(), GetModuleHandle(nullptr));
    EXPECT_EQ(AfxGetModuleState(), AfxGetAppModuleState());
    EXPECT_EQ(AfxGetStaticModuleState(), AfxGetAppModuleState());

    // A resource handle set by the program does not change the library's.
    HINSTANCE library = win32::ModuleFromAddress(reinterpret_cast<const void*>(&AfxGetResourceHandle));
    AfxSetResourceHandle(library);
    ASSERT_TRUE(load(16, text, sizeof text));
    EXPECT_STREQ(text, "Module text");
    ASSERT_TRUE(loadUnmanaged(16, text, sizeof text));
    EXPECT_STREQ(text, "Gespeichert %s (%d)");
    AfxSetResourceHandle(nullptr);
    FreeLibrary(module);
}

}  // namespace

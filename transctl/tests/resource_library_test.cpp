// The page's optional resource library "tranloc": taken from beside the control's
// module, never from the host program's folder or the loader's search path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/test_host.h"
#include "testing/temp_dir.h"
#include "win32/module.h"

namespace {

using namespace transctl_test;
using testing_support::TempDir;

// Activates the property page in a window of its own, as a property frame does, and
// takes it down again: its creation is when it looks for the library.
void ShowPage() {
    HWND frame =
        ::CreateWindowEx(0, "Static", "Frame", WS_OVERLAPPEDWINDOW, 0, 0, 520, 460, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(frame, nullptr);
    TestPageSite site(nullptr);
    com::ComPtr<IPropertyPage> page;
    ASSERT_EQ(CoCreateInstance(CLSID_KvEditTransPropPage, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                               reinterpret_cast<void**>(&page)),
              S_OK);
    ASSERT_EQ(page->SetPageSite(&site), S_OK);
    RECT rc{10, 10, 490, 430};
    EXPECT_EQ(page->Activate(frame, &rc, FALSE), S_OK);
    Pump(10);
    page->Deactivate();
    page->SetPageSite(nullptr);
    page.Release();
    ::DestroyWindow(frame);
}

bool Loaded(const std::string& path) { return ::GetModuleHandle(path.c_str()) != nullptr; }

class ResourceLibrary : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr))); }
    void TearDown() override { CoUninitialize(); }
    TempDir folder;
};

TEST_F(ResourceLibrary, OneInTheProgramsFolderIsNotTaken) {
    ASSERT_TRUE(testing_support::RegisterModule("KvEditTrans.ocx"));
    std::filesystem::copy_file(TRANLOC_FIXTURE, folder.file("tranloc.so"));
    // The host program's folder holds a library; the control's folder holds none.
    const std::string bin = testing_support::BinDir();
    setenv("LUMETRA_BIN_DIR", folder.path().c_str(), 1);
    ShowPage();
    setenv("LUMETRA_BIN_DIR", bin.c_str(), 1);
    EXPECT_FALSE(Loaded(folder.file("tranloc.so")));
}

TEST_F(ResourceLibrary, OneBesideTheModuleIsTaken) {
    // A copy of the control registered from a folder that also holds the library.
    std::filesystem::copy_file(testing_support::BinDir() + "/KvEditTrans.so", folder.file("KvEditTrans.so"));
    std::filesystem::copy_file(TRANLOC_FIXTURE, folder.file("tranloc.so"));
    const std::string command =
        "'" + testing_support::BinDir() + "/regsvr32' /s '" + folder.file("KvEditTrans.ocx") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ShowPage();
    EXPECT_TRUE(Loaded(folder.file("tranloc.so")));
}

}  // namespace

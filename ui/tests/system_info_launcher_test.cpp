// The system information launcher: which registry value names the program,
// and what is opened (through a stand-in xdg-open that records its argument).
#include <gtest/gtest.h>

#include "testing/temp_dir.h"
#include "testing/xdg_open.h"
#include "ui/system_info_launcher.h"
#include "win32/windows.h"

#include <sys/stat.h>

#include <string>

namespace {

using testing_support::TempDir;

void SetMachineValue(const char* key, const char* name, const std::string& value) {
    HKEY hkey = nullptr;
    ASSERT_EQ(::RegCreateKeyEx(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_WRITE, nullptr, &hkey, nullptr),
              ERROR_SUCCESS);
    ::RegSetValueEx(hkey, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                    static_cast<DWORD>(value.size() + 1));
    ::RegCloseKey(hkey);
}

class SystemInfoLauncher : public testing_support::TempDirTest {
protected:
    void SetUp() override {
        ::CreateDirectory(tmp.file("tools").c_str(), nullptr);
        // The registry lives as long as the test program: each test starts without the values.
        ::RegDeleteKey(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Shared Tools\\MSInfo");
        ::RegDeleteKey(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Shared Tools Location");
    }
    testing_support::XdgOpenStandIn opener{tmp};
};

TEST_F(SystemInfoLauncher, ThePathValueNamesTheProgram) {
    TempDir::WriteFile(tmp.file("tools/sysinfo.html"), "<html/>");
    SetMachineValue("Software\\Microsoft\\Shared Tools\\MSInfo", "Path", tmp.file("tools/sysinfo.html"));
    // The second value is not looked at while the first is there.
    SetMachineValue("Software\\Microsoft\\Shared Tools Location", "MSInfo", tmp.file("elsewhere"));
    CSystemInfoLauncher launcher;
    CString path;
    EXPECT_TRUE(launcher.FindMsInfoPath(path));
    EXPECT_EQ(std::string(path), tmp.file("tools/sysinfo.html"));
    launcher.Run();
    EXPECT_EQ(opener.WaitForOpened(), tmp.file("tools/sysinfo.html") + "\n");

    // A named file that is not there is not found, and nothing is opened.
    SetMachineValue("Software\\Microsoft\\Shared Tools\\MSInfo", "Path", tmp.file("tools/gone.html"));
    EXPECT_FALSE(launcher.FindMsInfoPath(path));
    EXPECT_EQ(std::string(path), tmp.file("tools/gone.html"));
}

TEST_F(SystemInfoLauncher, WithoutThePathTheFolderValueIsUsed) {
    // "MSInfo32.exe" is the program file "MSInfo32" here.
    TempDir::WriteFile(tmp.file("tools/MSInfo32"), "#!/bin/sh\ntouch \"" + tmp.file("ran") + "\"\n");
    chmod(tmp.file("tools/MSInfo32").c_str(), 0755);
    SetMachineValue("Software\\Microsoft\\Shared Tools Location", "MSInfo", tmp.file("tools"));
    CSystemInfoLauncher launcher;
    CString path;
    EXPECT_TRUE(launcher.FindMsInfoPath(path));
    EXPECT_EQ(std::string(path), tmp.file("tools/MSInfo32.exe"));
    launcher.Run();
    bool ran = false;
    for (int i = 0; i < 300 && !ran; ++i, ::Sleep(10))
        ran = ::GetFileAttributes(tmp.file("ran").c_str()) != INVALID_FILE_ATTRIBUTES;
    EXPECT_TRUE(ran);
}

TEST_F(SystemInfoLauncher, WithNeitherValueNothingHappens) {
    CSystemInfoLauncher launcher;
    CString path("stale");
    EXPECT_FALSE(launcher.FindMsInfoPath(path));
    EXPECT_TRUE(path.IsEmpty());
    launcher.Run();
    EXPECT_EQ(opener.WaitForOpened(200), "");
}

}  // namespace

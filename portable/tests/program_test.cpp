// The Portavid program from the installation folder: started as the advanced mode
// starts it, its window is found by class and title from here, and WM_CLOSE ends it.
#include "portable_fixture.h"

using namespace portable_test;

namespace {

TEST(PortavidProgram, ItsWindowIsFoundByTitleAndClosesOnRequest) {
    TempDir tmp;
    StubEncoder encoder(tmp);
    const std::string clip = tmp.file("clip.mpg");
    ASSERT_TRUE(MakeClip(clip, Clip::MpegPs));
    ASSERT_EQ(mkdir(tmp.file("My Lists").c_str(), 0755), 0);
    const std::string list = tmp.file("My Lists/filelist.tmp");
    TempDir::WriteFile(list, clip + "\r\n");

    // The advanced mode passes "<list> /IPOD" unquoted: a path with a space splits.
    std::string commandLine = win32::QuoteArgument(testing_support::BinDir() + "/Portavid") + " " + list + " /IPOD";
    STARTUPINFO startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(
        ::CreateProcess(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
    HWND window = nullptr;
    EXPECT_TRUE(PumpUntil([&] { return (window = ::FindWindow("#32770", "iPod Conversion")) != nullptr; }, 20000));
    EXPECT_EQ(::FindWindow("#32770", "PSP Conversion"), nullptr);
    if (window) {
        PumpUntil([] { return false; }, 500);  // lets it read its list
        ::PostMessage(window, WM_CLOSE, 0, 0);
    }
    EXPECT_EQ(::WaitForSingleObject(info.hProcess, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD code = STILL_ACTIVE;
    ::GetExitCodeProcess(info.hProcess, &code);
    EXPECT_EQ(code, 0u);
    if (code == STILL_ACTIVE) ::TerminateProcess(info.hProcess, 1);
    ::CloseHandle(info.hProcess);
    ::CloseHandle(info.hThread);
}

}  // namespace

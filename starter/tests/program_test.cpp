// The Lumetra program from the installation folder: a second starter gives way to the
// first, a button pressed from another process starts its program and ends the starter.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "testing/temp_dir.h"
#include "testing/window_support.h"
#include "ui/registry_helpers.h"
#include "user/controls.h"
#include "win32/windows.h"

using testing_support::PumpUntil;
using testing_support::TempDir;

namespace {

HANDLE StartStarter() {
    // CreateProcess may write into its command line, so it gets a buffer of its own; the quoting
    // keeps a folder with blanks in one piece.
    std::string commandLine = win32::QuoteArgument(testing_support::BinDir() + "/Lumetra");
    STARTUPINFO startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!::CreateProcess(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return nullptr;
    ::CloseHandle(info.hThread);
    // The process handle passes to the caller, who waits on it and closes it; null means the start
    // failed.
    return info.hProcess;
}

TEST(LumetraProgram, ASecondStarterGivesWayAndAButtonStartsItsProgram) {
    TempDir tmp;
    const std::string program = tmp.file("LumetraAdv");
    TempDir::WriteFile(program, "#!/bin/sh\necho $# > \"$0.started\"\n");
    ::chmod(program.c_str(), 0755);
    // The starters are separate processes and learn the folder from the registry, so this must be
    // written before the first one starts.
    WriteRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "AppPath", (tmp.path() + "/").c_str());

    HANDLE first = StartStarter();
    ASSERT_TRUE(first);
    HWND window = nullptr;
    // The second starter finds the first by its window, so it may not be started before that
    // window exists.
    ASSERT_TRUE(PumpUntil([&] { return (window = ::FindWindow("#32770", "Lumetra")) != nullptr; }, 20000));

    HANDLE second = StartStarter();
    ASSERT_TRUE(second);
    EXPECT_EQ(::WaitForSingleObject(second, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
    ::CloseHandle(second);
    // A wait of zero only asks for the state: a timeout means the first starter is still running.
    EXPECT_EQ(::WaitForSingleObject(first, 0), static_cast<DWORD>(WAIT_TIMEOUT));

    ::PostMessage(window, WM_COMMAND, MAKEWPARAM(1001, BN_CLICKED), 0);
    EXPECT_EQ(::WaitForSingleObject(first, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
    const std::string started = program + ".started";
    // The starter may end before the script has written its line, so the file is read until its
    // content is complete.
    EXPECT_TRUE(PumpUntil([&] { return TempDir::ReadFile(started) == "0\n"; }, 5000));
    // A failed EXPECT does not stop the test, so a starter that never closed is ended here and not
    // left behind.
    if (::WaitForSingleObject(first, 0) != WAIT_OBJECT_0) ::TerminateProcess(first, 1);
    ::CloseHandle(first);
}

}  // namespace

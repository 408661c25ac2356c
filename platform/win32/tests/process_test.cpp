#include <gtest/gtest.h>

#include <sys/stat.h>
#include <filesystem>

#include <chrono>
#include <string>
#include <vector>

#include "testing/temp_dir.h"
#include "testing/xdg_open.h"
#include "win32/windows.h"

using testing_support::TempDir;

namespace {

// Passed as the application, this full path picks the program, which leaves the first word of the
// command line free to be anything, such as "c".
std::string Child() { return testing_support::BinDir() + "/Win32TestChild"; }

// Starts a command line and waits for its exit code (or returns -1).
long long RunProgram(const std::string& application, std::string commandLine, const char* folder = nullptr) {
    STARTUPINFO startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION info{};
    // An empty application becomes null, and the program is then taken from the first word of the
    // command line. The command line arrives by value because CreateProcess wants a buffer it may
    // write to.
    if (!CreateProcess(application.empty() ? nullptr : application.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                       CREATE_NO_WINDOW, nullptr, folder, &startup, &info))
        return -1;
    // EXPECT rather than ASSERT, since gtest's fatal checks cannot be used in a function that
    // returns a value. After a timeout the code read below is STILL_ACTIVE, so the caller's
    // comparison fails too.
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    // The DWORD widens to long long, so an exit code of 0xFFFFFFFF comes back as 4294967295 and
    // cannot be confused with the -1 of a failed start.
    return code;
}

// Splits at each newline and drops whatever follows the last one: "a\nb\n" gives {a, b}, and so
// does "a\nb\nc". Empty text gives no lines, so a file not yet written compares unequal to an
// expected list.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

}  // namespace

TEST(CommandLine, SplitsByTheWindowsRules) {
    const struct {
        const char* line;
        // The program name counts as the first element, so an empty line yields an empty list
        // rather than one empty name.
        std::vector<std::string> args;
    } cases[] = {
        {"prog a b", {"prog", "a", "b"}},
        {"  prog   a\t\tb  ", {"prog", "a", "b"}},
        {"\"C:/Program Files/x.exe\" arg", {"C:/Program Files/x.exe", "arg"}},
        {"p \"a b\" c", {"p", "a b", "c"}},
        {"p a\\\\b", {"p", "a\\\\b"}},        // backslashes without a quote are plain
        {"p a\\\"b", {"p", "a\"b"}},          // \" is a quote
        {"p a\\\\\"b c\"", {"p", "a\\b c"}},  // \\" is a backslash, then quoting
        {"p \"\"", {"p", ""}},                // an empty argument
        {"p \"a\"\"b\"", {"p", "a\"b"}},      // "" inside quotes
        {"p \"unterminated arg", {"p", "unterminated arg"}},
        {"\"pro\\\"g", {"pro\\", "g"}},  // the program name keeps its backslashes
        {"p -r -d 3", {"p", "-r", "-d", "3"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(win32::SplitCommandLine(c.line), c.args) << c.line;
    }
}

TEST(CommandLine, QuotingRoundTrips) {
    const std::vector<std::string> args = {
        "p", "plain", "with space", "", "quote\"inside", "trailing\\", "both \\\" here\\\\", "tab\there"};
    std::string line;
    for (const std::string& arg : args) line += (line.empty() ? "" : " ") + win32::QuoteArgument(arg);
    EXPECT_EQ(win32::SplitCommandLine(line.c_str()), args) << line;
    // This is the command line of the test program itself, so the check depends on the name of its
    // executable.
    EXPECT_NE(std::string(GetCommandLine()).find("win32_process_test"), std::string::npos);
}

TEST(CreateProcess, ExitCodesArriveAndExeNamesMap) {
    // With an application given, the first word of the command line does not choose the program.
    // In the next call it does, and its quotes keep a path with spaces in one piece.
    EXPECT_EQ(RunProgram(Child(), "Win32TestChild exit 3"), 3);
    EXPECT_EQ(RunProgram("", "\"" + Child() + "\" exit 0"), 0);
    // "X.exe" is the program X; a bare name is found in the installation folder.
    EXPECT_EQ(RunProgram("Win32TestChild.exe", "Win32TestChild.exe exit 5"), 5);
    EXPECT_EQ(RunProgram("", "Win32TestChild.exe exit 6"), 6);
}

TEST(CreateProcess, ArgumentsArriveWithoutAShell) {
    TempDir tmp;
    std::string out = tmp.file("args.txt");
    // A shell would expand $HOME and *, run id and split the line at the semicolon. Here the words
    // must arrive as typed, split at the spaces and with the quotes resolved. The output path is
    // quoted because the temporary folder's name could contain a space.
    std::string line = "Win32TestChild args \"" + out + "\" \"two words\" $HOME;echo `id` \"quote\\\"d\" *";
    ASSERT_EQ(RunProgram(Child(), line), 0);
    EXPECT_EQ(Lines(TempDir::ReadFile(out)),
              (std::vector<std::string>{"two words", "$HOME;echo", "`id`", "quote\"d", "*"}));
}

TEST(CreateProcess, WorkingFolder) {
    TempDir tmp;
    std::string out = tmp.file("cwd.txt");
    ASSERT_EQ(RunProgram(Child(), "c cwd \"" + out + "\"", tmp.path().c_str()), 0);
    char real[4096];
    // The folder may be reached through a symbolic link, while the expected text is the resolved
    // path, so the test resolves its own copy before comparing.
    ASSERT_NE(realpath(tmp.path().c_str(), real), nullptr);
    EXPECT_EQ(TempDir::ReadFile(out), std::string(real) + "\n");
}

TEST(CreateProcess, EnvironmentBlockReplacesTheCallers) {
    TempDir tmp;
    std::string out = tmp.file("env.txt");
    setenv("WIN32_INHERITED", "inherited", 1);
    STARTUPINFO startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    std::string line = "c env \"" + out + "\" WIN32_GIVEN";
    // The block is a run of NUL-terminated entries closed by one more NUL. The literal spells out
    // the NUL after each entry, and the compiler's own terminator closes the block.
    const char block[] = "WIN32_GIVEN=given\0OTHER=1\0";
    ASSERT_TRUE(CreateProcess(Child().c_str(), line.data(), nullptr, nullptr, FALSE, 0, const_cast<char*>(block),
                              nullptr, &startup, &info));
    // The file is read below, so the child has to finish writing first.
    WaitForSingleObject(info.hProcess, 10000);
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
    EXPECT_EQ(TempDir::ReadFile(out), "given\n");
    line = "c env \"" + out + "\" WIN32_INHERITED";
    // Two NULs, one written and one implied, make a block without entries. That differs from a
    // null pointer: the variable set above must be missing in this child, whereas RunProgram
    // passes null and its child inherits it.
    const char empty[] = "\0";
    ASSERT_TRUE(CreateProcess(Child().c_str(), line.data(), nullptr, nullptr, FALSE, 0, const_cast<char*>(empty),
                              nullptr, &startup, &info));
    WaitForSingleObject(info.hProcess, 10000);
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
    EXPECT_EQ(TempDir::ReadFile(out), "<unset>\n");
    EXPECT_EQ(RunProgram(Child(), "c env \"" + out + "\" WIN32_INHERITED"), 0);
    EXPECT_EQ(TempDir::ReadFile(out), "inherited\n");
    // The variable would otherwise stay set for the tests that run later in this process.
    unsetenv("WIN32_INHERITED");
}

TEST(CreateProcess, StandardHandlesAreHandedOver) {
    TempDir tmp;
    HANDLE out =
        CreateFile(tmp.file("out.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    STARTUPINFO startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    // The other two standard handles stay null. The child must write to this file without being
    // told its name.
    startup.hStdOutput = out;
    PROCESS_INFORMATION info{};
    std::string line = "c echo captured";
    ASSERT_TRUE(
        CreateProcess(Child().c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info));
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
    CloseHandle(out);
    EXPECT_EQ(TempDir::ReadFile(tmp.file("out.txt")), "captured\n");
}

TEST(CreateProcess, APipeCarriesTheChildsOutputAndBreaksWhenItEnds) {
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
    // A program started meanwhile without standard handles must not keep the pipe open.
    PROCESS_INFORMATION bystander{};
    // The pipe exists already when this program starts, so a leaked copy of the write end would
    // live as long as the sleeper does.
    STARTUPINFO plain{};
    plain.cb = sizeof plain;
    std::string sleeper = "c sleep 10000";
    ASSERT_TRUE(CreateProcess(Child().c_str(), sleeper.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &plain,
                              &bystander));

    STARTUPINFO startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    PROCESS_INFORMATION info{};
    std::string line = "c echo through-the-pipe";
    ASSERT_TRUE(
        CreateProcess(Child().c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info));
    // The parent's own copy must go, or the pipe would still have a writer after the child ends
    // and the broken-pipe check below would fail.
    CloseHandle(writeEnd);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 10000), static_cast<DWORD>(WAIT_OBJECT_0));

    DWORD waiting = 0;
    // With no buffer, the peek reports the waiting byte count and takes nothing out. The child has
    // ended by now, yet its output must still be there.
    ASSERT_TRUE(PeekNamedPipe(readEnd, nullptr, 0, nullptr, &waiting, nullptr));
    // The text has 16 characters and the newline makes 17.
    EXPECT_EQ(waiting, 17u);
    char text[64] = {};
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(readEnd, text, sizeof text, &got, nullptr));
    EXPECT_EQ(std::string(text, got), "through-the-pipe\n");
    // The pipe is now empty and has no writer left, so peeking fails. If the sleeper held the
    // write end, this would succeed with nothing waiting.
    EXPECT_FALSE(PeekNamedPipe(readEnd, nullptr, 0, nullptr, &waiting, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BROKEN_PIPE));
    // Reading reports the same state differently: the call succeeds with zero bytes, the usual
    // sign of end of file.
    EXPECT_TRUE(ReadFile(readEnd, text, sizeof text, &got, nullptr));
    EXPECT_EQ(got, 0u);

    // Ends the sleeper now instead of leaving it to run on after the test.
    TerminateProcess(bystander.hProcess, 1);
    for (HANDLE h : {readEnd, info.hProcess, info.hThread, bystander.hProcess, bystander.hThread}) CloseHandle(h);
}

TEST(CreateProcess, MissingProgramFails) {
    STARTUPINFO startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // An array and not a literal pointer, because the command line parameter is a writable char
    // pointer.
    char line[] = "NoSuchProgram.exe";
    EXPECT_FALSE(CreateProcess(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(CreateProcess, StillActiveUntilTerminated) {
    STARTUPINFO startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    std::string line = "Win32TestChild sleep 20000";
    ASSERT_TRUE(
        CreateProcess(Child().c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
    EXPECT_GT(info.dwProcessId, 0u);
    EXPECT_EQ(GetProcessId(info.hProcess), info.dwProcessId);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
    // A short wait that has to run out, which shows that the handle is not signalled while the
    // child runs.
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 30), static_cast<DWORD>(WAIT_TIMEOUT));
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(TerminateProcess(info.hProcess, 77));
    HANDLE both[2] = {info.hProcess, info.hThread};
    // TRUE asks for both handles, so the thread handle must become signalled along with the
    // process handle.
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    // The code given to TerminateProcess must come back unchanged as the exit code.
    EXPECT_EQ(code, 77u);
    EXPECT_FALSE(TerminateProcess(info.hProcess, 1));  // already ended
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
}

class ShellExecuteTest : public testing_support::TempDirTest {
protected:
    testing_support::XdgOpenStandIn opener{tmp};
};

TEST_F(ShellExecuteTest, FilesAndUrlsGoToXdgOpen) {
    // The spaces and the semicolon would break this name apart if it passed through a shell.
    TempDir::WriteFile(tmp.file("doc; rm -rf x.html"), "<html/>");
    HINSTANCE result =
        ShellExecute(nullptr, "open", tmp.file("doc; rm -rf x.html").c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecute's result is a number dressed as a handle: above 32 means success, and lower
    // values are error codes.
    EXPECT_GT(reinterpret_cast<INT_PTR>(result), 32);
    EXPECT_EQ(opener.WaitForOpened(), tmp.file("doc; rm -rf x.html") + "\n");

    // Drops the first record, so that the next wait cannot be satisfied by the old one.
    opener.Clear();
    result = ShellExecute(nullptr, nullptr, "https://example.invalid/a?b=c&d", nullptr, nullptr, SW_SHOW);
    EXPECT_GT(reinterpret_cast<INT_PTR>(result), 32);
    EXPECT_EQ(opener.WaitForOpened(), "https://example.invalid/a?b=c&d\n");
}

TEST_F(ShellExecuteTest, HelpFileOpensItsHtmlFolder) {
    std::filesystem::create_directories(tmp.file("Suite.help"));
    TempDir::WriteFile(tmp.file("Suite.help/index.html"), "<html/>");
    // The callers format the installation folder (ending in '/') with "%s/X.chm".
    std::string chm = tmp.path() + "//Suite.CHM";
    HINSTANCE result = ShellExecute(nullptr, "open", chm.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    EXPECT_GT(reinterpret_cast<INT_PTR>(result), 32);
    EXPECT_EQ(opener.WaitForOpened(), tmp.path() + "//Suite.help/index.html\n");

    // No help folder: nothing to open.
    EXPECT_LE(reinterpret_cast<INT_PTR>(
                  ShellExecute(nullptr, "open", tmp.file("Other.chm").c_str(), nullptr, nullptr, SW_SHOWNORMAL)),
              32);
}

TEST_F(ShellExecuteTest, ProgramsOfTheInstallationFolderGetArguments) {
    std::string out = tmp.file("args.txt");
    HINSTANCE result =
        ShellExecute(nullptr, "open", "Win32TestChild.exe", ("args \"" + out + "\" -r -d 3").c_str(), nullptr, SW_HIDE);
    ASSERT_GT(reinterpret_cast<INT_PTR>(result), 32);
    // ShellExecute returns no process to wait on, so this polls up to 500 times at 10 ms, about
    // five seconds, until the file has content.
    for (int i = 0; i < 500 && TempDir::ReadFile(out).empty(); ++i) Sleep(10);
    EXPECT_EQ(Lines(TempDir::ReadFile(out)), (std::vector<std::string>{"-r", "-d", "3"}));
}

TEST_F(ShellExecuteTest, FailuresReturnSmallCodes) {
    EXPECT_EQ(reinterpret_cast<INT_PTR>(
                  ShellExecute(nullptr, "open", tmp.file("missing.txt").c_str(), nullptr, nullptr, SW_SHOW)),
              SE_ERR_FNF);
    EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecute(nullptr, "open", "Missing.exe", nullptr, nullptr, SW_SHOW)),
              SE_ERR_FNF);
    // The folder exists, so it is the verb that cannot be served. The test accepts any failure
    // code here, not one in particular.
    EXPECT_LE(reinterpret_cast<INT_PTR>(ShellExecute(nullptr, "print", tmp.path().c_str(), nullptr, nullptr, SW_SHOW)),
              32);
}

TEST_F(ShellExecuteTest, TheSoundControlPanelOpensTheDesktopsSoundSettingsWhenThereIsOne) {
    // PATH must be set when this runs, since a std::string cannot be built from a null pointer.
    const std::string keptPath = std::getenv("PATH");
    setenv("PATH", tmp.path().c_str(), 1);  // the xdg-open stand-in only
    EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecute(nullptr, nullptr, "mmsys.cpl", "", nullptr, SW_SHOW)), SE_ERR_FNF);
    EXPECT_EQ(opener.WaitForOpened(100), "");  // not a file for xdg-open either

    const std::string record = tmp.file("settings-args.txt");
    const std::string program = tmp.file("gnome-control-center");
    // The script writes each argument on its own line. It still runs under the narrowed PATH
    // because its interpreter has an absolute path and printf is normally built into the shell.
    TempDir::WriteFile(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + record + "\"\n");
    // Without the execute bit the file could not be started as a program.
    chmod(program.c_str(), 0755);
    EXPECT_GT(reinterpret_cast<INT_PTR>(ShellExecute(nullptr, nullptr, "MMSYS.CPL", "", nullptr, SW_SHOW)), 32);
    for (int i = 0; i < 500 && TempDir::ReadFile(record).empty(); ++i) Sleep(10);
    EXPECT_EQ(TempDir::ReadFile(record), "sound\n");
    // Reached even after a failed check, because this test uses the non-fatal EXPECT checks
    // throughout.
    setenv("PATH", keptPath.c_str(), 1);
}

// What ShellExecute reports when the desktop's opener is missing, fails, or keeps running.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "testing/temp_dir.h"
#include "testing/xdg_open.h"
#include "win32/windows.h"

using testing_support::TempDir;

namespace {

// One ShellExecute call as its caller sees it: the returned value, the last error and how long the
// caller was held up.
struct Outcome {
    INT_PTR result;
    DWORD error;
    long long ms;
};

Outcome Open(const std::string& item) {
    // Cleared first, so that an error left by earlier code cannot pass for one set by this call.
    SetLastError(ERROR_SUCCESS);
    const auto start = std::chrono::steady_clock::now();
    // The HINSTANCE returned is really a number: above 32 means success, and 32 or less is an
    // error code.
    const INT_PTR result =
        reinterpret_cast<INT_PTR>(ShellExecute(nullptr, "open", item.c_str(), nullptr, nullptr, SW_SHOW));
    const DWORD error = GetLastError();
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    return {result, error, ms};
}

TEST(ShellExecuteOpener, ItsExitDecidesSuccessAndTheLastError) {
    const struct {
        const char* what;
        int exitCode;  // or kNoOpener
        int runMs;
        INT_PTR result;  // 0: any success (> 32)
        DWORD error;
    } cases[] = {
        {"opened", 0, 0, 0, 0},
        {"bad arguments", 1, 0, SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
        {"item not there for the opener", 2, 0, SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
        {"no method available", 3, 0, SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
        {"action failed", 4, 0, SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
        {"fails after a short while", 4, 300, SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
        {"still running: it is opening", 4, 2500, 0, 0},
        {"no opener installed", testing_support::XdgOpenStandIn::kNoOpener, 0, SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        // The space in the name shows that the item reaches the opener as one argument.
        const std::string file = tmp.file("clip list.html");
        TempDir::WriteFile(file, "<html/>");
        const testing_support::XdgOpenStandIn opener(tmp, c.exitCode, c.runMs);

        for (const std::string& item : {file, std::string("https://support.example/?lang=1033")}) {
            SCOPED_TRACE(item);
            opener.Clear();
            const Outcome got = Open(item);
            if (c.result == 0) {
                EXPECT_GT(got.result, 32);
            } else {
                EXPECT_EQ(got.result, c.result);
                // The last error is compared for failures only; after a success it has no fixed
                // value here.
                EXPECT_EQ(got.error, c.error);
            }
            // A window's thread waits a moment at most, even for an opener that keeps running.
            EXPECT_LT(got.ms, 3000);
            if (opener.Installed()) {
                EXPECT_EQ(opener.WaitForOpened(), item + "\n");
            }
        }
    }
}

TEST(ShellExecuteOpener, AnOpenerThatCannotBeStartedIsAFailure) {
    TempDir tmp;
    testing_support::XdgOpenStandIn opener(tmp);
    chmod(tmp.file("xdg-open").c_str(), 0644);  // there, but not a program
    setenv("PATH", tmp.path().c_str(), 1);      // and no other one (the stand-in puts PATH back)
    const std::string file = tmp.file("notes.txt");
    TempDir::WriteFile(file, "text");
    const Outcome got = Open(file);
    // The exact code is left open; it only has to be a failure with a last error set.
    EXPECT_LE(got.result, 32);
    EXPECT_NE(got.error, static_cast<DWORD>(ERROR_SUCCESS));
}

}  // namespace

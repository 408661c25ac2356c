/*
 * Checks three ways of carrying an error: the last error that belongs to one thread, the macros
 * that pack a code into an HRESULT, and the translation of errno values into Win32 codes. The
 * tests share no state, and the translation is driven by a table in which an optional path can
 * change the answer.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include "win32/error.h"

TEST(LastError, IsPerThread) {
    SetLastError(ERROR_ACCESS_DENIED);
    // A value that nothing here sets, so the later check proves the new thread ran and read its
    // own initial zero.
    DWORD seenInOther = 12345;
    std::thread t([&] {
        seenInOther = GetLastError();
        SetLastError(ERROR_FILE_NOT_FOUND);
    });
    t.join();
    EXPECT_EQ(seenInOther, static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST(Hresult, FromWin32AndTests) {
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_SUCCESS), S_OK);
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), E_ACCESSDENIED);
    // The failure bit 0x80000000, facility 7 shifted left by 16 and code 8 add up to 0x80070008.
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY), static_cast<HRESULT>(0x80070008));
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
    EXPECT_TRUE(FAILED(E_FAIL));
    EXPECT_EQ(MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x200), static_cast<HRESULT>(0x80040200));
}

TEST(ErrorFromErrno, FileAndDeviceErrorsKeepTheirMeaning) {
    struct Case {
        int error;
        const char* path;
        DWORD expected;
    };
    const Case cases[] = {
        {0, nullptr, ERROR_SUCCESS},
        {ENOENT, nullptr, ERROR_FILE_NOT_FOUND},
        {ENOENT, "/tmp", ERROR_FILE_NOT_FOUND},                       // the folder on the way exists
        {ENOENT, "/no-such-folder-here/file", ERROR_PATH_NOT_FOUND},  // it does not
        {ENOTDIR, nullptr, ERROR_PATH_NOT_FOUND},
        {EACCES, nullptr, ERROR_ACCESS_DENIED},
        {ENOSPC, nullptr, ERROR_DISK_FULL},
        {ENODEV, nullptr, ERROR_FILE_NOT_FOUND},  // a device node with no device behind it
        {ETIMEDOUT, nullptr, ERROR_SEM_TIMEOUT},
        {EOPNOTSUPP, nullptr, ERROR_NOT_SUPPORTED},
        {ENOMEDIUM, nullptr, ERROR_NO_MEDIA_IN_DRIVE},
        {EIO, nullptr, ERROR_GEN_FAILURE},
        {EDOM, nullptr, ERROR_GEN_FAILURE},  // anything else
    };
    // ENOENT alone can't tell a missing file from a missing folder, so the rows with a path show
    // its parent deciding.
    for (const Case& c : cases) EXPECT_EQ(c.expected, win32::ErrorFromErrno(c.error, c.path)) << c.error;
}

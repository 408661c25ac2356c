/*
 * Runs the Win32 file calls against real files in a temporary folder and compares both their
 * results and the last error they leave. Most tests build a small state step by step, so the order
 * of the calls within a test matters: a later expectation rests on what earlier calls wrote, moved
 * or deleted. The last error is read straight after the call it belongs to, before another call
 * can replace it. Much of the checking is about telling similar failures apart, such as a missing
 * file from a missing folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "testing/temp_dir.h"
#include "win32/windows.h"

using testing_support::TempDir;

namespace {

class Files : public testing_support::TempDirTest {
protected:
    std::string Path(const std::string& name) { return tmp.file(name); }
    void Write(const std::string& name, const std::string& bytes) { TempDir::WriteFile(Path(name), bytes); }
};

// Collects names in the order the search returns them, so callers can check the order too. A
// search that can't start gives an empty list, the same as one without matches; tests that care
// about the reason call FindFirstFile themselves. The loop must end with ERROR_NO_MORE_FILES,
// which separates a finished search from a broken one.
std::vector<std::string> FindAll(const std::string& pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATA data;
    HANDLE find = FindFirstFile(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        names.push_back(data.cFileName);
    } while (FindNextFile(find, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    FindClose(find);
    return names;
}

}  // namespace

TEST_F(Files, CreationDispositions) {
    const std::string path = Path("f.bin");
    // The steps depend on their order: the first two need the file to be absent, CREATE_NEW then
    // makes it, and the rest find it there. The exists column is checked before each open, so a
    // step that leaves the wrong state shows up at the next one.
    struct Step {
        DWORD disposition;
        bool exists;
        bool succeeds;
        DWORD error;
    } steps[] = {
        {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND},
        {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND},
        {CREATE_NEW, false, true, ERROR_SUCCESS},
        {CREATE_NEW, true, false, ERROR_FILE_EXISTS},
        {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS},
        {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS},
        {OPEN_EXISTING, true, true, ERROR_SUCCESS},
        {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.disposition);
        ASSERT_EQ(GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES, step.exists);
        HANDLE file = CreateFile(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, step.disposition,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_EQ(file != INVALID_HANDLE_VALUE, step.succeeds);
        // Checked after successful opens too, because OPEN_ALWAYS and CREATE_ALWAYS report an
        // existing file through ERROR_ALREADY_EXISTS while still returning a good handle. The
        // first CREATE_NEW must also clear the ERROR_FILE_NOT_FOUND left by the step before it.
        // WriteFile comes later so that it can't disturb the code.
        EXPECT_EQ(GetLastError(), step.error);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            EXPECT_TRUE(WriteFile(file, "data", 4, &written, nullptr));
            CloseHandle(file);
        }
    }
    // CREATE_ALWAYS and TRUNCATE_EXISTING emptied what was there before.
    EXPECT_EQ(TempDir::ReadFile(path), "data");
    // CREATE_ALWAYS makes the file but not the folders leading to it, and the error names the path
    // rather than the file.
    EXPECT_EQ(CreateFile(Path("missing/f").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(Files, ReadWriteSeekAndTruncate) {
    HANDLE file = CreateFile(Path("rw").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(file, "0123456789", 10, &n, nullptr));
    EXPECT_EQ(n, 10u);
    // The write left the position at 10. Moving to 2 and reading 3 bytes gives "234" and leaves
    // the position at 5.
    EXPECT_EQ(SetFilePointer(file, 2, nullptr, FILE_BEGIN), 2u);
    char buffer[16] = {};
    ASSERT_TRUE(ReadFile(file, buffer, 3, &n, nullptr));
    EXPECT_EQ(std::string(buffer, n), "234");
    // Two bytes back from the end of a 10-byte file is position 8. The next read asks for 16 bytes
    // and succeeds with the 2 that remain, so callers must use n and not the size they asked for.
    EXPECT_EQ(SetFilePointer(file, -2, nullptr, FILE_END), 8u);
    ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &n, nullptr));
    EXPECT_EQ(std::string(buffer, n), "89");
    ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &n, nullptr));  // end of file: success, 0 bytes
    EXPECT_EQ(n, 0u);
    // The position is 10 here, so the move would land at -10.
    EXPECT_EQ(SetFilePointer(file, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
    // SetEndOfFile cuts at the current position, so the pointer has to be moved first. The file is
    // now "0123".
    SetFilePointer(file, 4, nullptr, FILE_BEGIN);
    ASSERT_TRUE(SetEndOfFile(file));
    EXPECT_EQ(GetFileSize(file, nullptr), 4u);
    EXPECT_TRUE(FlushFileBuffers(file));
    // The offset in the OVERLAPPED picks where to read, in place of the file pointer, which stands
    // at 4, the end of the file. Reading 2 bytes from offset 1 of "0123" gives "12".
    OVERLAPPED at{};
    at.Offset = 1;
    ASSERT_TRUE(ReadFile(file, buffer, 2, &n, &at));
    EXPECT_EQ(std::string(buffer, n), "12");
    CloseHandle(file);
    EXPECT_FALSE(ReadFile(file, buffer, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    HANDLE readOnly = CreateFile(Path("rw").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(readOnly, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(WriteFile(readOnly, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(readOnly);
    // The first handle is tried again after a second one has been opened and closed, so a stale
    // value must stay refused even when handles have come and gone since.
    EXPECT_FALSE(ReadFile(file, buffer, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(Files, SizesAndPositionsBeyondFourGigabytes) {
    HANDLE file =
        CreateFile(Path("sparse").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // The value is 5368709123. One byte written there makes the file 5368709124 bytes long without
    // filling the gap before it.
    const LONGLONG target = 5LL * 1024 * 1024 * 1024 + 3;  // past 4 GiB, sparse
    LARGE_INTEGER distance, position;
    distance.QuadPart = target;
    ASSERT_TRUE(SetFilePointerEx(file, distance, &position, FILE_BEGIN));
    EXPECT_EQ(position.QuadPart, target);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(file, "x", 1, &n, nullptr));

    LARGE_INTEGER size;
    ASSERT_TRUE(GetFileSizeEx(file, &size));
    EXPECT_EQ(size.QuadPart, target + 1);
    DWORD high = 0;
    DWORD low = GetFileSize(file, &high);
    // The size splits into high 1 and low 0x40000004. Widening high before the shift matters,
    // since shifting a 32-bit value by 32 is undefined.
    EXPECT_EQ((static_cast<ULONGLONG>(high) << 32) | low, static_cast<ULONGLONG>(target + 1));

    // The 32-bit call with a high part reaches past 4 GiB; without one it refuses.
    LONG moveHigh = 1;
    // moveHigh carries the upper half of the distance in and the upper half of the new position
    // out, so the target is 4 GiB + 16 and the return value is just the lower half.
    EXPECT_EQ(SetFilePointer(file, 16, &moveHigh, FILE_BEGIN), 16u);
    EXPECT_EQ(moveHigh, 1);
    // The end lies at 5368709124, which doesn't fit in the 32-bit result, and there is no high
    // part to take the rest.
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // Moving by zero from the current position reads the position without changing it.
    ASSERT_TRUE(SetFilePointerEx(file, LARGE_INTEGER{}, &position, FILE_CURRENT));
    EXPECT_EQ(position.QuadPart, (1LL << 32) + 16);  // the failed call left the position alone
    CloseHandle(file);

    // The same size must come back when asked for by path, both from the attributes and from a
    // search, each with its own pair of halves.
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    ASSERT_TRUE(GetFileAttributesEx(Path("sparse").c_str(), GetFileExInfoStandard, &attributes));
    EXPECT_EQ((static_cast<ULONGLONG>(attributes.nFileSizeHigh) << 32) | attributes.nFileSizeLow,
              static_cast<ULONGLONG>(target + 1));
    WIN32_FIND_DATA found;
    HANDLE find = FindFirstFile(Path("sparse").c_str(), &found);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_EQ((static_cast<ULONGLONG>(found.nFileSizeHigh) << 32) | found.nFileSizeLow,
              static_cast<ULONGLONG>(target + 1));
    FindClose(find);
}

TEST_F(Files, FoldersOpenOnlyWithBackupSemantics) {
    EXPECT_EQ(CreateFile(tmp.path().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    HANDLE folder = CreateFile(tmp.path().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(folder, INVALID_HANDLE_VALUE);
    FILETIME written{};
    EXPECT_TRUE(GetFileTime(folder, nullptr, nullptr, &written));
    // A FILETIME counts 100 ns units from 1601, so its high half grows by one about every 429
    // seconds and is far from zero for a present-day time.
    EXPECT_NE(written.dwHighDateTime, 0u);
    CloseHandle(folder);
}

TEST_F(Files, DeleteOnCloseRemovesTheFile) {
    HANDLE file =
        CreateFile(Path("gone").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // The name stays visible while the handle is open; closing the handle is what removes it.
    EXPECT_NE(GetFileAttributes(Path("gone").c_str()), INVALID_FILE_ATTRIBUTES);
    CloseHandle(file);
    EXPECT_EQ(GetFileAttributes(Path("gone").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(Files, DeleteMoveCopyAndFolders) {
    Write("a", "alpha");
    Write("b", "beta");
    // The last argument asks the copy to fail if the target exists. With FALSE the same copy
    // replaces "beta" with "alpha".
    EXPECT_FALSE(CopyFile(Path("a").c_str(), Path("b").c_str(), TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_TRUE(CopyFile(Path("a").c_str(), Path("b").c_str(), FALSE));
    EXPECT_EQ(TempDir::ReadFile(Path("b")), "alpha");

    // A plain move won't replace a target, and it reports ERROR_ALREADY_EXISTS where the refused
    // copy reported ERROR_FILE_EXISTS. After the replacing move "a" is gone, and the next move
    // takes the content on to "c".
    EXPECT_FALSE(MoveFile(Path("a").c_str(), Path("b").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(MoveFileEx(Path("a").c_str(), Path("b").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetFileAttributes(Path("a").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(MoveFile(Path("b").c_str(), Path("c").c_str()));
    EXPECT_EQ(TempDir::ReadFile(Path("c")), "alpha");

    EXPECT_TRUE(CreateDirectory(Path("dir").c_str(), nullptr));
    EXPECT_FALSE(CreateDirectory(Path("dir").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // Folders are made one level at a time, so the missing "no" is an error and isn't created on
    // the way.
    EXPECT_FALSE(CreateDirectory(Path("no/such").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(GetFileAttributes(Path("dir").c_str()) & FILE_ATTRIBUTE_DIRECTORY,
              static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    // DeleteFile is for files; a folder needs RemoveDirectory, which in turn refuses while "inner"
    // is still there.
    EXPECT_FALSE(DeleteFile(Path("dir").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    Write("dir/inner", "x");
    EXPECT_FALSE(RemoveDirectory(Path("dir").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
    EXPECT_TRUE(DeleteFile(Path("dir/inner").c_str()));
    EXPECT_TRUE(RemoveDirectory(Path("dir").c_str()));
    // The folder itself is gone now, so the path is what's missing. The next delete has an
    // existing folder and lacks just the file, which gives the other code.
    EXPECT_FALSE(DeleteFile(Path("dir/inner").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(DeleteFile(Path("nothing").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(Files, ReadOnlyAttribute) {
    Write("ro", "x");
    ASSERT_TRUE(SetFileAttributes(Path("ro").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(GetFileAttributes(Path("ro").c_str()) & FILE_ATTRIBUTE_READONLY);
    // FILE_ATTRIBUTE_NORMAL stands for no special attributes, so setting it clears the read-only
    // one.
    ASSERT_TRUE(SetFileAttributes(Path("ro").c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_FALSE(GetFileAttributes(Path("ro").c_str()) & FILE_ATTRIBUTE_READONLY);
    // No attribute is set here: the leading dot in the name is enough to make the file hidden.
    Write(".hidden", "x");
    EXPECT_TRUE(GetFileAttributes(Path(".hidden").c_str()) & FILE_ATTRIBUTE_HIDDEN);
}

TEST_F(Files, FindPatterns) {
    for (const char* name : {"b.JPG", "a.jpg", "c.jpeg", "noext", "a1.txt", "ab.txt", "abc.txt"}) Write(name, "x");
    ASSERT_TRUE(CreateDirectory(Path("sub").c_str(), nullptr));
    // A "?" stands for one character, so "a?.txt" takes "ab.txt" but not "abc.txt". "*.*" matches
    // the same names as "*", including "noext" and "sub", which have no dot. The lists are
    // compared in order, with "." and ".." first.
    const struct {
        const char* pattern;
        std::vector<std::string> names;
    } cases[] = {
        {"*.jpg", {"a.jpg", "b.JPG"}},  // without case, in name order
        {"*.jp*", {"a.jpg", "b.JPG", "c.jpeg"}},
        {"a?.txt", {"a1.txt", "ab.txt"}},
        {"a*.txt", {"a1.txt", "ab.txt", "abc.txt"}},
        {"*.*", {".", "..", "a.jpg", "a1.txt", "ab.txt", "abc.txt", "b.JPG", "c.jpeg", "noext", "sub"}},
        {"*", {".", "..", "a.jpg", "a1.txt", "ab.txt", "abc.txt", "b.JPG", "c.jpeg", "noext", "sub"}},
        {"noext", {"noext"}},
        {"*.none", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindAll(Path(c.pattern)), c.names) << c.pattern;
    }
    WIN32_FIND_DATA data;
    EXPECT_EQ(FindFirstFile(Path("*.none").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // Here the folder to search is missing, which must be told apart from a folder where nothing
    // matches.
    EXPECT_EQ(FindFirstFile(Path("nofolder/*").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    HANDLE find = FindFirstFile(Path("su*").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    FindClose(find);
}

TEST_F(Files, FullPathNames) {
    // The current folder belongs to the whole process, so it's kept here and put back at the end
    // for the tests that run later.
    char saved[MAX_PATH];
    ASSERT_GT(GetCurrentDirectory(MAX_PATH, saved), 0u);
    ASSERT_TRUE(SetCurrentDirectory(tmp.path().c_str()));
    char cwd[MAX_PATH];
    GetCurrentDirectory(MAX_PATH, cwd);
    // Taken from GetCurrentDirectory and not from tmp.path(), so the expectations hold even if the
    // two spell the folder differently.
    const std::string here = cwd;
    const struct {
        const char* input;
        std::string expected;
        const char* filePart;
    } cases[] = {
        {"file.txt", here + "/file.txt", "file.txt"},
        {"./a/../b//c.txt", here + "/b/c.txt", "c.txt"},
        {"/x/y/../z", "/x/z", "z"},
        {"/x/y/", "/x/y/", nullptr},
        {"/../..", "/", nullptr},
        {"sub/", here + "/sub/", nullptr},
    };
    for (const auto& c : cases) {
        char buffer[MAX_PATH];
        LPSTR filePart = nullptr;
        DWORD length = GetFullPathName(c.input, MAX_PATH, buffer, &filePart);
        EXPECT_EQ(std::string(buffer), c.expected) << c.input;
        EXPECT_EQ(length, c.expected.size());
        if (c.filePart) {
            ASSERT_NE(filePart, nullptr) << c.input;
            EXPECT_STREQ(filePart, c.filePart);
        } else {
            EXPECT_EQ(filePart, nullptr) << c.input;
        }
    }
    char small[4];
    // When the buffer is too small the result counts the terminator, 7 + 1 = 8, while a successful
    // call returns the length without it. GetCurrentDirectory follows the same rule.
    EXPECT_EQ(GetFullPathName("/abcdef", sizeof small, small, nullptr), 8u);  // the size needed
    EXPECT_EQ(GetCurrentDirectory(2, small), here.size() + 1);
    EXPECT_FALSE(SetCurrentDirectory(Path("nowhere").c_str()));
    ASSERT_TRUE(SetCurrentDirectory(saved));
}

TEST_F(Files, TempPathAndUniqueTempFiles) {
    char path[MAX_PATH];
    DWORD length = GetTempPath(MAX_PATH, path);
    ASSERT_GT(length, 0u);
    // The path ends in a slash, so a file name can be appended directly.
    EXPECT_EQ(path[length - 1], '/');
    char first[MAX_PATH], second[MAX_PATH];
    // With 0 as the number the call picks one itself and creates the file, which is why two calls
    // with the same prefix give different names.
    ASSERT_NE(GetTempFileName(tmp.path().c_str(), "cap", 0, first), 0u);
    ASSERT_NE(GetTempFileName(tmp.path().c_str(), "cap", 0, second), 0u);
    EXPECT_STRNE(first, second);
    EXPECT_EQ(std::string(first).rfind(tmp.path() + "/cap", 0), 0u);
    EXPECT_NE(GetFileAttributes(first), INVALID_FILE_ATTRIBUTES);  // created, so no one else takes it
    // A number other than 0 is used as given, written in hexadecimal in the name and returned
    // unchanged.
    EXPECT_EQ(GetTempFileName(tmp.path().c_str(), "cap", 0x1A, first), 0x1Au);
    EXPECT_EQ(std::string(first), tmp.path() + "/cap1A.tmp");
    EXPECT_EQ(GetTempFileName(Path("none").c_str(), "x", 0, first), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(Files, DiskSpaceIsSixtyFourBitAndConsistent) {
    ULARGE_INTEGER available, total, free;
    ASSERT_TRUE(GetDiskFreeSpaceEx(tmp.path().c_str(), &available, &total, &free));
    EXPECT_GT(total.QuadPart, 0u);
    // What this user may use can be less than what is free, for instance with quotas or reserved
    // blocks.
    EXPECT_LE(available.QuadPart, free.QuadPart);
    EXPECT_LE(free.QuadPart, total.QuadPart);
    DWORD sectorsPerCluster, bytesPerSector, freeClusters, totalClusters;
    ASSERT_TRUE(
        GetDiskFreeSpace(tmp.path().c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters));
    // Widened before multiplying so that the products stay 64-bit: 4096 * 2000000 is already past
    // 4 GiB.
    ULONGLONG cluster = static_cast<ULONGLONG>(sectorsPerCluster) * bytesPerSector;
    EXPECT_GT(cluster, 0u);
    // A count of 0xFFFFFFFF is taken as a volume with more clusters than a DWORD can hold, for
    // which the product wouldn't give the real size.
    if (totalClusters != 0xFFFFFFFFu) {
        EXPECT_EQ(cluster * totalClusters, total.QuadPart);
    }
    EXPECT_FALSE(GetDiskFreeSpaceEx(Path("none/such").c_str(), &available, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(Files, VolumeInformationNamesLargeFileSystemsNtfs) {
    char name[MAX_PATH + 1], fileSystem[MAX_PATH + 1];
    DWORD serial = 0, maxComponent = 0, flags = 0;
    ASSERT_TRUE(GetVolumeInformation(tmp.path().c_str(), name, sizeof name, &serial, &maxComponent, &flags, fileSystem,
                                     sizeof fileSystem));
    // The test folder is on a Linux file system (ext4, tmpfs, overlay...): all hold 4 GiB files.
    EXPECT_STREQ(fileSystem, "NTFS");
    EXPECT_GE(maxComponent, 255u);
    EXPECT_TRUE(flags & FILE_CASE_PRESERVED_NAMES);
    // Two bytes can't hold "NTFS" and its terminator, which need five, so the call has to fail.
    // The other outputs are null because they are optional.
    char tiny[2];
    EXPECT_FALSE(GetVolumeInformation(tmp.path().c_str(), nullptr, 0, nullptr, nullptr, nullptr, tiny, sizeof tiny));
    EXPECT_FALSE(GetVolumeInformation(Path("none").c_str(), nullptr, 0, nullptr, nullptr, nullptr, fileSystem,
                                      sizeof fileSystem));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(GetDriveType(tmp.path().c_str()) == DRIVE_NO_ROOT_DIR, false);
    EXPECT_EQ(GetDriveType(Path("none").c_str()), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
}

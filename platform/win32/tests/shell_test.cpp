/*
 * Checks deletion through the shell, with and without undo, and the lookup of special folders,
 * both mapped to the XDG desktop conventions. The Trash fixture points XDG_DATA_HOME into the
 * test's temporary folder, so files trashed from there land where TrashFile and TrashInfo look for
 * them. Tests reach the trash through SHFileOperation, by way of Delete, or directly through
 * win32::MoveToTrash. The environment is shared by the whole process, so tests that change it put
 * the values back at the end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <cstdlib>
#include <string>

#include "testing/temp_dir.h"
#include "win32/windows.h"

using testing_support::TempDir;

namespace {

class Trash : public testing_support::TempDirTest {
protected:
    void SetUp() override {
        // The trash of this test: XDG_DATA_HOME inside the test's folder (same volume).
        saved_ = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
        setenv("XDG_DATA_HOME", tmp.file("data").c_str(), 1);
    }
    // A variable that was not set before comes back as empty, which the XDG rules treat like
    // unset.
    void TearDown() override { setenv("XDG_DATA_HOME", saved_.c_str(), 1); }

    // A trashed item is a pair with one name: the content under files, and a text under info that
    // records where it came from and when.
    std::string TrashFile(const std::string& name) { return tmp.file("data/Trash/files/" + name); }
    std::string TrashInfo(const std::string& name) { return tmp.file("data/Trash/info/" + name + ".trashinfo"); }

    // The list must end in two NULs. Callers put one after each path, and c_str() supplies the
    // last: for "a" plus a NUL the size is 2, and c_str()[2] is the second NUL. Without the
    // caller's NUL the end of the list would be missing.
    int Delete(const std::string& list, FILEOP_FLAGS flags) {
        SHFILEOPSTRUCT op{};
        op.wFunc = FO_DELETE;
        op.pFrom = list.c_str();  // std::string keeps the extra NUL at c_str()[size]
        op.fFlags = flags;
        return SHFileOperation(&op);
    }

    std::string saved_;
};

// True for files and folders alike, since both have attributes.
bool Exists(const std::string& path) { return GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

TEST_F(Trash, AllowUndoMovesToTheTrashWithInfo) {
    TempDir::WriteFile(tmp.file("clip 1.mpg"), "video");
    ASSERT_EQ(Delete(tmp.file("clip 1.mpg") + '\0', FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT), 0);
    EXPECT_FALSE(Exists(tmp.file("clip 1.mpg")));
    EXPECT_EQ(TempDir::ReadFile(TrashFile("clip 1.mpg")), "video");
    std::string info = TempDir::ReadFile(TrashInfo("clip 1.mpg"));
    // The info file holds the resolved path, so the expected text must be resolved too in case the
    // temporary folder is reached through a symbolic link.
    char real[4096];
    ASSERT_NE(realpath(tmp.path().c_str(), real), nullptr);
    // Paths in the info file are percent-encoded, so the space becomes %20.
    std::string escaped = std::string(real) + "/clip%201.mpg";
    // Searching backwards from position 0 can match only at the start, so this is a "starts with"
    // test.
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + escaped + "\nDeletionDate=", 0), 0u) << info;
    // The deletion time varies from run to run, so only the total length is compared: the stamp
    // must have 19 characters and a line end after it.
    EXPECT_EQ(info.size(),
              std::string("[Trash Info]\nPath=" + escaped + "\nDeletionDate=2026-12-17T09:34:06\n").size());
}

TEST_F(Trash, SameNamesGetUniqueTrashNamesAndFoldersGoWhole) {
    // The same path is made and trashed three times with the contents 0, 1 and 2. The first keeps
    // its name, and later ones get .2 and .3 after the whole name, extension included.
    for (int i = 0; i < 3; ++i) {
        TempDir::WriteFile(tmp.file("same.txt"), std::to_string(i));
        ASSERT_TRUE(win32::MoveToTrash(tmp.file("same.txt").c_str()));
    }
    EXPECT_EQ(TempDir::ReadFile(TrashFile("same.txt")), "0");
    EXPECT_EQ(TempDir::ReadFile(TrashFile("same.txt.2")), "1");
    EXPECT_EQ(TempDir::ReadFile(TrashFile("same.txt.3")), "2");
    EXPECT_TRUE(Exists(TrashInfo("same.txt.3")));

    ASSERT_TRUE(CreateDirectory(tmp.file("folder").c_str(), nullptr));
    TempDir::WriteFile(tmp.file("folder/inner"), "x");
    ASSERT_TRUE(win32::MoveToTrash(tmp.file("folder").c_str()));
    EXPECT_EQ(TempDir::ReadFile(TrashFile("folder/inner")), "x");
    EXPECT_FALSE(win32::MoveToTrash(tmp.file("missing").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(Trash, FileOnAnotherVolumeGoesToThatVolumesTrash) {
    // /dev/shm is a volume of its own on most machines; elsewhere there is nothing to test.
    struct stat shm, here;
    if (stat("/dev/shm", &shm) != 0 || stat(tmp.path().c_str(), &here) != 0 || shm.st_dev == here.st_dev ||
        access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second writable volume";
    const std::string trash = "/dev/shm/.Trash-" + std::to_string(getuid());
    // Must be read before the move, which creates this folder if needed; it decides the clean-up
    // at the end.
    const bool trashExisted = GetFileAttributes(trash.c_str()) != INVALID_FILE_ATTRIBUTES;
    char name[64];
    // The process id keeps runs at the same time from using the same name in this shared folder.
    snprintf(name, sizeof name, "win32-trash-test-%d", static_cast<int>(getpid()));
    const std::string file = std::string("/dev/shm/") + name;
    TempDir::WriteFile(file, "elsewhere");
    ASSERT_TRUE(win32::MoveToTrash(file.c_str())) << GetLastError();
    EXPECT_FALSE(Exists(file));
    EXPECT_EQ(TempDir::ReadFile(trash + "/files/" + name), "elsewhere");
    std::string info = TempDir::ReadFile(trash + "/info/" + name + ".trashinfo");
    // A volume's trash keeps paths relative to the volume's top folder.
    EXPECT_EQ(info.rfind(std::string("[Trash Info]\nPath=") + name + "\nDeletionDate=", 0), 0u) << info;
    // The file must not also have gone to the trash under XDG_DATA_HOME.
    EXPECT_FALSE(Exists(TrashFile(name)));
    DeleteFile((trash + "/files/" + name).c_str());
    DeleteFile((trash + "/info/" + name + ".trashinfo").c_str());
    // The temporary folder's clean-up does not reach this volume. The trash folders go only if
    // this test brought them in, and the inner ones first, because RemoveDirectory takes only
    // empty folders.
    if (!trashExisted) {
        RemoveDirectory((trash + "/files").c_str());
        RemoveDirectory((trash + "/info").c_str());
        RemoveDirectory(trash.c_str());
    }
}

TEST_F(Trash, WithoutUndoDeletesForGoodAndWildcardsExpand) {
    TempDir::WriteFile(tmp.file("a.tmp"), "1");
    TempDir::WriteFile(tmp.file("b.tmp"), "2");
    TempDir::WriteFile(tmp.file("keep.txt"), "3");
    ASSERT_TRUE(CreateDirectory(tmp.file("dir").c_str(), nullptr));
    TempDir::WriteFile(tmp.file("dir/x"), "4");
    // Two entries in one list: the pattern stands for a.tmp and b.tmp, and the folder goes
    // together with the file in it.
    std::string list = tmp.file("*.tmp") + '\0' + tmp.file("dir") + '\0';
    ASSERT_EQ(Delete(list, FOF_NOCONFIRMATION | FOF_SILENT), 0);
    EXPECT_FALSE(Exists(tmp.file("a.tmp")));
    EXPECT_FALSE(Exists(tmp.file("b.tmp")));
    EXPECT_FALSE(Exists(tmp.file("dir")));
    EXPECT_TRUE(Exists(tmp.file("keep.txt")));
    // Without FOF_ALLOWUNDO the trash is not even created.
    EXPECT_FALSE(Exists(tmp.file("data/Trash")));
    EXPECT_NE(Delete(tmp.file("missing") + '\0', FOF_ALLOWUNDO), 0);
}

// Needs XDG_DOCUMENTS_DIR and XDG_CONFIG_HOME to be set before the test starts, because the
// expected paths are read from them.
TEST(SpecialFolders, DocumentsAndAppDataAreXdgFolders) {
    char path[MAX_PATH];
    ASSERT_EQ(SHGetFolderPath(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
    EXPECT_EQ(std::string(path), getenv("XDG_DOCUMENTS_DIR"));
    // The create flag shares the argument with the folder's id and does not change which folder is
    // meant.
    ASSERT_EQ(SHGetFolderPath(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
    EXPECT_EQ(std::string(path), getenv("XDG_CONFIG_HOME"));
    EXPECT_TRUE(SHGetSpecialFolderPath(nullptr, path, CSIDL_PERSONAL, FALSE));
    EXPECT_EQ(SHGetFolderPath(nullptr, 0x7F, nullptr, SHGFP_TYPE_CURRENT, path), E_INVALIDARG);
}

TEST(SpecialFolders, DocumentsComeFromUserDirsWhenNotInTheEnvironment) {
    TempDir tmp;
    std::string savedDocs = getenv("XDG_DOCUMENTS_DIR"), savedConfig = getenv("XDG_CONFIG_HOME"),
                savedHome = getenv("HOME") ? getenv("HOME") : "";
    // With the variable gone, the answer has to come from user-dirs.dirs in XDG_CONFIG_HOME, where
    // $HOME is replaced by the value of HOME. Both therefore point into the temporary folder.
    unsetenv("XDG_DOCUMENTS_DIR");
    setenv("XDG_CONFIG_HOME", tmp.path().c_str(), 1);
    setenv("HOME", tmp.path().c_str(), 1);
    TempDir::WriteFile(tmp.file("user-dirs.dirs"), "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    char path[MAX_PATH];
    // The folder is named in the file but does not exist yet. Without the create flag that is an
    // error; the next call makes it and succeeds.
    EXPECT_EQ(SHGetFolderPath(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(SHGetFolderPath(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
    EXPECT_EQ(std::string(path), tmp.file("Dokumente"));
    setenv("XDG_DOCUMENTS_DIR", savedDocs.c_str(), 1);
    setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    setenv("HOME", savedHome.c_str(), 1);
}

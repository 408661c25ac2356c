// The hive files shared between processes: changes by others are seen, concurrent
// writers lose nothing, damaged files keep what they hold, and a file that cannot be
// read whole is never rewritten.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "registry_store.h"
#include "testing/temp_dir.h"
#include "win32/registry.h"

namespace {

using testing_support::TempDir;

// Each test gets a directory of its own, named to the registry code by an environment variable,
// and starts with no hive held in memory. The helpers go through the public registry calls and
// open and close a key each time, so a test states what a program would see. Tests then change the
// hive file behind the calling process, from a forked child or by writing the file directly. They
// compare what the process still holds in memory with what a fresh read gives after
// RegResetCacheForTesting.
class RegistryStoreTest : public testing_support::TempDirTest {
protected:
    // The variable is set before the cache is dropped, so whatever is loaded next comes from this
    // test's directory. The last argument of setenv replaces the value that an earlier test left.
    void SetUp() override {
        setenv("LUMETRA_REGISTRY_DIR", tmp.path().c_str(), 1);
        RegResetCacheForTesting();
    }
    // All tests of a run can share one process, so a hive still in memory would otherwise be
    // served to the next test.
    void TearDown() override { RegResetCacheForTesting(); }

    // Each root has its own file, named after the root; its lock file stands beside it with
    // ".lock" added.
    std::string MachineFile() { return tmp.file("HKEY_LOCAL_MACHINE.reg"); }

    // Returns the first code that is not success. A refused key path therefore shows as the result
    // of the create call and a refused value name as that of the set call, which the limit cases
    // below depend on.
    static LONG SetSz(HKEY root, const char* path, const char* name, const std::string& text) {
        HKEY key = nullptr;
        LONG rc = RegCreateKeyEx(root, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
        if (rc != ERROR_SUCCESS) return rc;
        // The size counts the terminating NUL, which c_str() guarantees is there, so "1" is stored
        // as two bytes.
        rc = RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           static_cast<DWORD>(text.size() + 1));
        RegCloseKey(key);
        return rc;
    }
    // Failures come back as text, so one comparison covers both outcomes: a missing key or value
    // reads as "<error 2>", which is ERROR_FILE_NOT_FOUND.
    static std::string GetSz(HKEY root, const char* path, const char* name) {
        HKEY key = nullptr;
        LONG rc = RegOpenKeyEx(root, path, 0, KEY_READ, &key);
        if (rc != ERROR_SUCCESS) return "<error " + std::to_string(rc) + ">";
        // Zero-filled so that data stored without a NUL still ends as a string when it is shorter
        // than the buffer.
        char buf[1024] = {};
        DWORD size = sizeof buf;
        rc = RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size);
        RegCloseKey(key);
        return rc == ERROR_SUCCESS ? std::string(buf) : "<error " + std::to_string(rc) + ">";
    }
    // Longer than the interval at which an unchanged hive's file is looked at.
    static void WaitForRecheck() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

    // Runs body in a child process; its result is the child's exit status.
    template <typename Body>
    static pid_t Spawn(Body body) {
        // The child starts with a copy of the parent's memory, cached hives included. A body that
        // must see the file itself has to reset the cache first.
        pid_t pid = fork();
        // _exit ends the child here without running exit handlers or flushing inherited stdio
        // buffers, and keeps it from going on with the parent's remaining tests. A failed
        // expectation inside the child would not reach the parent, so bodies report through their
        // return value.
        if (pid == 0) _exit(body());
        return pid;
    }
    // A child killed by a signal gives 128 plus the signal number, as shells do, so it cannot pass
    // for success: SIGABRT, 6, gives 134. A failed wait gives -1.
    static int Wait(pid_t pid) {
        int status = 0;
        if (waitpid(pid, &status, 0) != pid) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
};

TEST_F(RegistryStoreTest, ChangesByAnotherProcessAreSeen) {
    ASSERT_EQ(SetSz(HKEY_LOCAL_MACHINE, "K", "mine", "1"), ERROR_SUCCESS);
    ASSERT_EQ(SetSz(HKEY_LOCAL_MACHINE, "K", "theirs", "1"), ERROR_SUCCESS);
    ASSERT_EQ(GetSz(HKEY_LOCAL_MACHINE, "K", "theirs"), "1");  // cached here now
    pid_t child = Spawn([] {
        // One change to a value the parent has cached and one key that it has never seen, so both
        // kinds of change must come through.
        return SetSz(HKEY_LOCAL_MACHINE, "K", "theirs", "2") == ERROR_SUCCESS &&
                       SetSz(HKEY_LOCAL_MACHINE, "K\\New", "v", "3") == ERROR_SUCCESS
                   ? 0
                   : 1;
    });
    ASSERT_EQ(Wait(child), 0);
    WaitForRecheck();
    EXPECT_EQ(GetSz(HKEY_LOCAL_MACHINE, "K", "theirs"), "2");
    EXPECT_EQ(GetSz(HKEY_LOCAL_MACHINE, "K\\New", "v"), "3");
    // A write here starts from their version, not from the old copy.
    ASSERT_EQ(SetSz(HKEY_LOCAL_MACHINE, "K", "mine", "4"), ERROR_SUCCESS);
    // From here the answers come from the file, which shows that the write above stored the other
    // process's value along with its own.
    RegResetCacheForTesting();
    EXPECT_EQ(GetSz(HKEY_LOCAL_MACHINE, "K", "theirs"), "2");
    EXPECT_EQ(GetSz(HKEY_LOCAL_MACHINE, "K", "mine"), "4");
}

TEST_F(RegistryStoreTest, AWriteRightAfterAnotherProcessWroteKeepsTheirChange) {
    ASSERT_EQ(SetSz(HKEY_CURRENT_USER, "K", "a", "1"), ERROR_SUCCESS);
    HKEY key = nullptr;
    // The handle is opened before the child writes, so the later write goes through a key found in
    // the older copy.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "K", 0, KEY_WRITE, &key), ERROR_SUCCESS);
    pid_t child = Spawn([] { return SetSz(HKEY_CURRENT_USER, "K", "b", "2") == ERROR_SUCCESS ? 0 : 1; });
    ASSERT_EQ(Wait(child), 0);
    // No wait, and the copy here is still the old one: the write looks at the file
    // under the lock and starts from what it finds there.
    ASSERT_EQ(RegSetValueEx(key, "c", 0, REG_SZ, reinterpret_cast<const BYTE*>("3"), 2), ERROR_SUCCESS);
    RegCloseKey(key);
    // Checked before the reset as well: the write must also have brought the copy in memory up to
    // date, not just the file.
    EXPECT_EQ(GetSz(HKEY_CURRENT_USER, "K", "b"), "2");
    RegResetCacheForTesting();
    EXPECT_EQ(GetSz(HKEY_CURRENT_USER, "K", "a"), "1");
    EXPECT_EQ(GetSz(HKEY_CURRENT_USER, "K", "b"), "2");
    EXPECT_EQ(GetSz(HKEY_CURRENT_USER, "K", "c"), "3");
}

TEST_F(RegistryStoreTest, AnEditOfTheFileInPlaceIsSeen) {
    ASSERT_EQ(SetSz(HKEY_LOCAL_MACHINE, "K", "v", "before"), ERROR_SUCCESS);
    ASSERT_EQ(GetSz(HKEY_LOCAL_MACHINE, "K", "v"), "before");
    {
        // Opening with "r+" and truncating keeps the same inode, unlike replacing the file by a
        // rename. A check that compared inode numbers alone would miss this change.
        FILE* f = fopen(MachineFile().c_str(), "r+");
        ASSERT_NE(f, nullptr);
        const char text[] = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\K]\n\"v\"=\"edited by hand\"\n";
        ASSERT_EQ(ftruncate(fileno(f), 0), 0);
        // The literal's terminating NUL is left out, as it would otherwise become a stray byte at
        // the end of the hive text.
        fwrite(text, 1, sizeof text - 1, f);
        fclose(f);
    }
    WaitForRecheck();
    EXPECT_EQ(GetSz(HKEY_LOCAL_MACHINE, "K", "v"), "edited by hand");
}

TEST_F(RegistryStoreTest, ConcurrentProcessesLoseNoWrite) {
    constexpr int kProcesses = 4, kWrites = 30;
    int go[2];
    // The pipe is a starting gate. Nothing is ever written to it; the children block in read until
    // its last write end is closed.
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        children.push_back(Spawn([&, p] {
            // Each child must close its inherited write end, or its own descriptor would keep the
            // pipe open and its read would never return.
            close(go[1]);
            char c;
            if (read(go[0], &c, 1) != 0) return 2;  // released together when the pipe closes
            int failures = 0;
            for (int i = 0; i < kWrites; ++i) {
                // The name is also the data, so a value stored under the wrong name shows up when
                // it is read back.
                std::string name = "p" + std::to_string(p) + "_" + std::to_string(i);
                failures += SetSz(HKEY_LOCAL_MACHINE, "Shared", name.c_str(), name) != ERROR_SUCCESS;
                // Besides the key they share, each process overwrites one value in a key of its
                // own. That covers creating sibling keys and repeated replacement, where the last
                // write has to win.
                std::string own = "Own\\P" + std::to_string(p);
                failures += SetSz(HKEY_LOCAL_MACHINE, own.c_str(), "last", std::to_string(i)) != ERROR_SUCCESS;
            }
            return failures ? 1 : 0;
        }));
    }
    close(go[0]);
    // This closes the parent's write end, which lets the children go once they have closed theirs.
    close(go[1]);
    for (pid_t child : children) EXPECT_EQ(Wait(child), 0);

    RegResetCacheForTesting();
    HKEY shared = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Shared", 0, KEY_READ, &shared), ERROR_SUCCESS);
    DWORD values = 0;
    ASSERT_EQ(RegQueryInfoKey(shared, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                              nullptr, nullptr),
              ERROR_SUCCESS);
    // 4 processes with 30 names each give 120 distinct values. A writer that started from an
    // outdated copy would drop some of them.
    EXPECT_EQ(values, DWORD(kProcesses * kWrites));
    RegCloseKey(shared);
    for (int p = 0; p < kProcesses; ++p) {
        for (int i = 0; i < kWrites; ++i) {
            std::string name = "p" + std::to_string(p) + "_" + std::to_string(i);
            EXPECT_EQ(GetSz(HKEY_LOCAL_MACHINE, "Shared", name.c_str()), name);
        }
        std::string own = "Own\\P" + std::to_string(p);
        // The loop index ends at 29, so "29" must be what remains.
        EXPECT_EQ(GetSz(HKEY_LOCAL_MACHINE, own.c_str(), "last"), std::to_string(kWrites - 1));
    }
    EXPECT_TRUE(RegGetHiveProblems(HKEY_LOCAL_MACHINE).empty());
    // No temporary file is left behind.
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(tmp.path())) files.push_back(entry.path().filename());
    // Directory order is unspecified, so the names are sorted before the comparison. The lock file
    // is expected to stay.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"HKEY_LOCAL_MACHINE.reg", "HKEY_LOCAL_MACHINE.reg.lock"}));
}

TEST_F(RegistryStoreTest, DamagedFileKeepsItsGoodKeysAndItsBadLines) {
    const std::string damaged =
        "REGEDIT4\n"
        "stray line before any section\n"
        "\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Good]\n"
        "\"AppPath\"=\"/opt/lumetra/\"\n"
        "\"Broken\"=\"bad \\q escape\"\n"
        "\"InputCable\"=dword:00000001\n"
        "\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Cut\n"
        "\"Hidden\"=\"kept aside\"\n"
        "\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Also Good]\n"
        "\"x\"=hex:01,02\n"
        "\"trunc\"=hex:01,0";
    // The explicit length of 10 carries the NUL and what follows it; as a plain C string this
    // would stop after two bytes.
    TempDir::WriteFile(MachineFile(), damaged + std::string("\xff\xfe\x00garbage", 10));

    // Capturing has to start before the first access, because loading the hive is what prints the
    // message.
    testing::internal::CaptureStderr();
    EXPECT_EQ(GetSz(HKEY_LOCAL_MACHINE, "SOFTWARE\\Good", "AppPath"), "/opt/lumetra/");
    EXPECT_EQ(GetSz(HKEY_LOCAL_MACHINE, "SOFTWARE\\Good", "Broken"), "<error 2>");
    HKEY also = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Also Good", 0, KEY_READ, &also), ERROR_SUCCESS);
    BYTE bytes[4];
    DWORD size = sizeof bytes;
    EXPECT_EQ(RegQueryValueEx(also, "x", nullptr, nullptr, bytes, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 2u);
    RegCloseKey(also);
    std::vector<std::string> problems = RegGetHiveProblems(HKEY_LOCAL_MACHINE);
    const std::string file = MachineFile() + ": line ";
    // Four problems for five kept lines: "Hidden" is kept together with the header above it and
    // gets no report of its own.
    EXPECT_EQ(problems,
              (std::vector<std::string>{file + "2: line outside any section", file + "6: unreadable value data",
                                        file + "9: unreadable section header; its lines are kept aside",
                                        file + "14: binary data"}));

    // A write keeps every unreadable line as it was and every good value.
    ASSERT_EQ(SetSz(HKEY_LOCAL_MACHINE, "SOFTWARE\\Good", "New", "value"), ERROR_SUCCESS);
    std::string rewritten = TempDir::ReadFile(MachineFile());
    // Read again after someone else's write: the problems are told on stderr once only.
    TempDir::WriteFile(MachineFile(), rewritten + "[HKEY_LOCAL_MACHINE\\Theirs]\n");
    WaitForRecheck();
    HKEY theirs = nullptr;
    // Finding this key proves that the file was read a second time. Without that, a single message
    // on stderr would show nothing.
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Theirs", 0, KEY_READ, &theirs), ERROR_SUCCESS);
    RegCloseKey(theirs);
    std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(told.find("registry: " + MachineFile() + ": 4 unreadable lines kept aside"), 0u) << told;
    // The search starts at 1 to step over the message found at position 0.
    EXPECT_EQ(told.find("registry:", 1), std::string::npos) << told;
    for (const std::string line :
         {"stray line before any section", "\"Broken\"=\"bad \\q escape\"", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Cut",
          "\"Hidden\"=\"kept aside\"", "\"trunc\"=hex:01,0\xff\xfe", "\"AppPath\"=\"/opt/lumetra/\"",
          "\"InputCable\"=dword:00000001", "\"x\"=hex:01,02", "\"New\"=\"value\""})
        EXPECT_NE(rewritten.find(line), std::string::npos) << line;
    // Checked apart from the loop, whose strings are built from C literals and so end before a
    // NUL.
    EXPECT_NE(rewritten.find(std::string("\xff\xfe\x00garbage", 10)), std::string::npos);
    RegResetCacheForTesting();
    // The damaged lines have been through a rewrite by now, and the count is still 4: they were
    // neither doubled nor turned into values.
    EXPECT_EQ(RegGetHiveProblems(HKEY_LOCAL_MACHINE).size(), 4u);
    EXPECT_EQ(GetSz(HKEY_LOCAL_MACHINE, "SOFTWARE\\Good", "New"), "value");
}

// A hive file that cannot be read whole: reads see the last whole copy (or nothing),
// writes fail, and the file stays as it is.
// What the Windows registry refuses is refused with its codes, and nothing refused
// reaches the file: another process still reads every key afterwards.
TEST_F(RegistryStoreTest, NamesAndPathsBeyondTheLimitsAreRefused) {
    ASSERT_EQ(SetSz(HKEY_CURRENT_USER, "Suite", "Folder", "/home/me"), ERROR_SUCCESS);
    // Joins depth copies of name, so path(3, "d") is d\d\d.
    auto path = [](int depth, const std::string& name) {
        std::string p = name;
        for (int i = 1; i < depth; ++i) p += "\\" + name;
        return p;
    };
    const std::string e = "\xC3\xA9";  // one character, two bytes
    // 255 characters take 510 bytes here. The case that must succeed shows that the limit counts
    // characters, not bytes.
    std::string e255, e256;
    for (int i = 0; i < 255; ++i) e255 += e;
    e256 = e255 + e;
    // Most limits are tried on both sides, such as 255 and 256. Where the depth is allowed but the
    // names are too long, as with 512 levels of 1000 characters, the code for a bad name is
    // expected, not the one for a bad path.
    const struct {
        const char* what;
        std::string key;
        std::string value;
        LONG expected;
    } cases[] = {
        {"key name of 255", std::string(255, 'k'), "v", ERROR_SUCCESS},
        {"key name of 256", std::string(256, 'k'), "v", ERROR_INVALID_PARAMETER},
        {"key name of 255 two-byte characters", e255, "v", ERROR_SUCCESS},
        {"key name of 256 two-byte characters", e256, "v", ERROR_INVALID_PARAMETER},
        {"long name below a short one", "Suite\\" + std::string(300, 'k'), "v", ERROR_INVALID_PARAMETER},
        {"512 levels", path(512, "d"), "v", ERROR_SUCCESS},
        {"513 levels", path(513, "d"), "v", ERROR_BAD_PATHNAME},
        {"512 levels of 1000 characters", path(512, std::string(1000, 'n')), "v", ERROR_INVALID_PARAMETER},
        {"value name of 16383", "Values", std::string(16383, 'v'), ERROR_SUCCESS},
        {"value name of 16384", "Values", std::string(16384, 'v'), ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SetSz(HKEY_CURRENT_USER, c.key.c_str(), c.value.c_str(), "x"), c.expected);
    }
    // The exit status says which read failed: 1 for the value stored before the cases, 2 for the
    // deepest path, 3 for the longest value name.
    pid_t reader = Spawn([&] {
        RegResetCacheForTesting();
        if (GetSz(HKEY_CURRENT_USER, "Suite", "Folder") != "/home/me") return 1;
        if (GetSz(HKEY_CURRENT_USER, path(512, "d").c_str(), "v") != "x") return 2;
        if (GetSz(HKEY_CURRENT_USER, "Values", std::string(16383, 'v').c_str()) != "x") return 3;
        return 0;
    });
    EXPECT_EQ(Wait(reader), 0);
}

// A change that would make the hive larger than is ever read back is refused and
// the file stays as it was, so no program loses its settings. A lowered limit lets a
// few of the largest values reach it, at a pace the sanitizer build keeps.
TEST_F(RegistryStoreTest, AHiveTooLargeToReadBackIsNeverWritten) {
    constexpr off_t kLimit = 8 << 20;
    // The initializer lowers the limit and remembers the old one; the destructor puts it back even
    // when an ASSERT leaves the test early. Otherwise later tests in this process would run with
    // the low limit.
    struct Limit {
        off_t before = win32_registry::SetMaxHiveFileBytesForTesting(kLimit);
        ~Limit() { win32_registry::SetMaxHiveFileBytesForTesting(before); }
    } limit;
    ASSERT_EQ(SetSz(HKEY_CURRENT_USER, "Suite", "Folder", "/home/me"), ERROR_SUCCESS);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Big", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // Binary data is written as text of about three characters a byte ("a5,"), so the file grows
    // roughly three times as fast as the data.
    const std::vector<BYTE> block(REG_MAX_VALUE_DATA, 0xA5);
    LONG rc = ERROR_SUCCESS;
    int stored = 0;
    // The loop stops at the first refusal. The bound of 40 ends it even if no write is refused,
    // and then the check of rc below fails.
    for (int i = 0; i < 40 && rc == ERROR_SUCCESS; ++i) {
        const std::string name = "Block" + std::to_string(i);
        rc = RegSetValueEx(key, name.c_str(), 0, REG_BINARY, block.data(), static_cast<DWORD>(block.size()));
        if (rc == ERROR_SUCCESS) ++stored;
    }
    RegCloseKey(key);
    EXPECT_EQ(rc, ERROR_NOT_ENOUGH_QUOTA);
    EXPECT_GE(stored, 2) << "the hive as a whole outgrows the limit, not one value";
    const std::string file = tmp.file("HKEY_CURRENT_USER.reg");
    EXPECT_LE(std::filesystem::file_size(file), static_cast<uintmax_t>(kLimit));
    EXPECT_EQ(GetSz(HKEY_CURRENT_USER, "Suite", "Folder"), "/home/me");
    pid_t reader = Spawn([&] {
        RegResetCacheForTesting();
        if (GetSz(HKEY_CURRENT_USER, "Suite", "Folder") != "/home/me") return 1;
        HKEY big = nullptr;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, "Big", 0, KEY_READ, &big) != ERROR_SUCCESS) return 2;
        DWORD size = 0;
        // Blocks are numbered from 0, so stored is also the number of the refused one: with 2
        // stored, Block1 is the last in the file and Block2 must be missing.
        const std::string last = "Block" + std::to_string(stored - 1), refused = "Block" + std::to_string(stored);
        // With no data buffer the call reports just the size, which is enough to tell that the
        // block was stored in full.
        const LONG found = RegQueryValueEx(big, last.c_str(), nullptr, nullptr, nullptr, &size);
        const LONG missing = RegQueryValueEx(big, refused.c_str(), nullptr, nullptr, nullptr, nullptr);
        RegCloseKey(big);
        if (missing != ERROR_FILE_NOT_FOUND) return 4;
        return found == ERROR_SUCCESS && size == REG_MAX_VALUE_DATA ? 0 : 3;
    });
    EXPECT_EQ(Wait(reader), 0);
}

TEST_F(RegistryStoreTest, UnreadableFileIsNeverRewritten) {
    const struct {
        const char* what;
        void (*make)(const std::string& path);
    } cases[] = {
        {"a folder", [](const std::string& path) { mkdir(path.c_str(), 0700); }},
        {"too large",
         [](const std::string& path) {
             TempDir::WriteFile(path, "");
             // Extending an empty file gives it the size without writing 65 MiB of data.
             EXPECT_EQ(truncate(path.c_str(), 65 << 20), 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The round before may have left a folder or a file here, and remove_all takes both. The
        // reset after it drops the failed state that round ended in.
        std::filesystem::remove_all(MachineFile());
        RegResetCacheForTesting();
        ASSERT_EQ(SetSz(HKEY_LOCAL_MACHINE, "K", "v", "whole"), ERROR_SUCCESS);
        std::filesystem::remove_all(MachineFile());
        c.make(MachineFile());
        struct stat before;
        ASSERT_EQ(stat(MachineFile().c_str(), &before), 0);

        WaitForRecheck();
        EXPECT_EQ(GetSz(HKEY_LOCAL_MACHINE, "K", "v"), "whole");  // the last whole copy
        EXPECT_EQ(SetSz(HKEY_LOCAL_MACHINE, "K", "v", "lost"), ERROR_REGISTRY_IO_FAILED);
        // No value "x" was ever set, yet the I/O error is expected and not "not found": the
        // failure to read the file comes first.
        EXPECT_EQ(RegDeleteValue(HKEY_LOCAL_MACHINE, "x"), ERROR_REGISTRY_IO_FAILED);
        std::vector<std::string> problems = RegGetHiveProblems(HKEY_LOCAL_MACHINE);
        // Several calls have met the same failure by now, but it is listed once.
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_NE(problems[0].find("cannot be read"), std::string::npos) << problems[0];

        struct stat after;
        ASSERT_EQ(stat(MachineFile().c_str(), &after), 0);
        // A replacement by rename would change the inode, and a rewrite in place would most likely
        // change the size, so both are compared.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_size, before.st_size);

        // A process that starts now sees an empty hive and cannot write either.
        RegResetCacheForTesting();
        EXPECT_EQ(GetSz(HKEY_LOCAL_MACHINE, "K", "v"), "<error 2>");
        EXPECT_EQ(SetSz(HKEY_LOCAL_MACHINE, "K", "v", "lost"), ERROR_REGISTRY_IO_FAILED);
    }
    std::filesystem::remove_all(MachineFile());
}

}  // namespace

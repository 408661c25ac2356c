// The project store: the written form, the reading rules, the component view and
// the replace-only-when-complete save.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <random>

#include "profile_store.h"
#include "testing/temp_dir.h"

namespace {

using testing_support::TempDir;

// Exercises CProfileStore with small texts whose outcome is known, and compares what it reads,
// writes and refuses. Reading tests put bytes into a file, or hand them to Parse, then select a
// group and look up keys. Writing tests open with TRUE, select a group, set values, call Write and
// read the file back. The store remembers the selected group, so SelectGroup has to come before
// the look-ups and settings meant for that group. Names are matched without regard to case and
// written in upper case, while values keep theirs.
class ProjectStoreTest : public testing_support::TempDirTest {
protected:
    // A store read from these bytes.
    void Read(CProfileStore& store, const std::string& bytes) {
        std::string path = tmp.file("read.ilj");
        TempDir::WriteFile(path, bytes);
        // A failed assertion here ends only this helper, not the test that called it, so the
        // caller would still go on to its look-ups.
        ASSERT_TRUE(store.Open(path.c_str(), FALSE));
    }
    // The group is selected on every call because the store keeps the last selection. "<missing>"
    // separates a key that is not there from one whose value is empty.
    static std::string Value(CProfileStore& store, const char* group, const char* section, const char* key) {
        store.SelectGroup(group);
        CString value;
        return store.GetValue(section, key, value) ? std::string(value) : std::string("<missing>");
    }
};

TEST_F(ProjectStoreTest, WritesTheKnownFormByteForByte) {
    std::string path = tmp.file("p.ilj");
    {
        CProfileStore store;
        // TRUE allows a path where no file exists yet; with FALSE a missing file makes Open fail,
        // as UnopenablePathsFail checks.
        ASSERT_TRUE(store.Open(path.c_str(), TRUE));
        store.SelectGroup("Capture");
        store.SetValue("MainDlg", "Page", "1");
        EXPECT_TRUE(store.Write());
    }
    // Two line ends stand before a group and one before a section, each line ends in CR LF, and
    // "MainDlg" comes out as MAINDLG. Changing any of this changes the file format, not just its
    // look.
    EXPECT_EQ(TempDir::ReadFile(path), "\r\n\r\n<CAPTURE>\r\n\r\n[MAINDLG]\r\nPAGE=1\r\n");
}

TEST_F(ProjectStoreTest, ReadingRules) {
    // Each case is one text and one look-up in a new store. In "==k=a=b" the leading signs are
    // skipped and the next '=' splits the line, giving key K and value "a=b". In the group-line
    // case k=1 follows <b>, but no section of B has begun, so the entry still goes to section S of
    // A.
    struct Case {
        const char* name;
        // A std::string with an explicit length, since one case holds NULs: its 8 bytes are "[s]",
        // NUL, "k=1", NUL, and a plain C string would end after the third.
        std::string bytes;
        const char* group;
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"CR only", "<g>\r[s]\rk=v\r", "G", "S", "K", "v"},
        {"LF only makes one line", "<g>\n[s]\nk=v\n", "G", "S", "K", "<missing>"},
        {"leading blanks of a value kept", "<g>\r\n[s]\r\nk=  v\r\n", "G", "S", "K", "  v"},
        {"lower-case names", " < my group > \r\n[sec]\r\n key =x\r\n", "MY GROUP", "SEC", "KEY", "x"},
        {"<> is an entry", "<g>\r\n[s]\r\n<>=1\r\n", "G", "S", "<>", "1"},
        {"repeated key: the first", "<g>\r\n[s]\r\nk=1\r\nk=2\r\n", "G", "S", "K", "1"},
        {"repeated group: the first", "<g>\r\n[s]\r\nk=1\r\n<g>\r\n[s]\r\nk=2\r\n", "G", "S", "K", "1"},
        {"entry after a group line lands before it", "<a>\r\n[s]\r\n<b>\r\nk=1\r\n[t]\r\n", "A", "S", "K", "1"},
        {"entries before any section dropped", "k=1\r\n[s]\r\nj=2\r\n", "", "S", "K", "<missing>"},
        {"leading '=' skipped", "[s]\r\n==k=a=b\r\n", "", "S", "K", "a=b"},
        {"NUL ends a line", std::string("[s]\0k=1\0", 8), "", "S", "K", "1"},
        {"last line without CR", "[s]\r\nk=1", "", "S", "K", "1"},
    };
    for (const Case& c : cases) {
        CProfileStore store;
        Read(store, c.bytes);
        EXPECT_EQ(Value(store, c.group, c.section, c.key), c.expected) << c.name;
    }
}

TEST_F(ProjectStoreTest, LookUpsStayInTheirGroupAndEntriesOnlyGiveNothing) {
    CProfileStore store;
    Read(store, "<a>\r\n[s]\r\nk=1\r\n<b>\r\n[t]\r\n");
    store.SelectGroup("a");
    EXPECT_NE(store.FindSection("s"), nullptr);
    store.SelectGroup("b");
    EXPECT_EQ(store.FindSection("s"), nullptr);  // though it was the last section used

    CProfileStore only;
    Read(only, "a=1\r\nb=2\r\n");
    // Entries with no section before them are dropped and do not create a group either, so the
    // look-up below runs on a store with nothing in it.
    EXPECT_EQ(only.GroupCount(), 0);
    CString value;
    EXPECT_FALSE(only.GetValue("s", "a", value));
}

TEST_F(ProjectStoreTest, RoundTripKeepsOrderAndLineBreaksNeverEnterTheFile) {
    std::string path = tmp.file("p.ilj");
    {
        CProfileStore store;
        ASSERT_TRUE(store.Open(path.c_str(), TRUE));
        store.SelectGroup("Capture");
        store.SetValue("A", "x", "1");
        // Setting the same key again adds a second entry instead of replacing the first: section A
        // then holds X=1 at index 0 and X=2 at index 1.
        store.SetValue("A", "x", "2");
        // Written as it stands, this value would read back as a new group and section. CR and LF
        // each become one blank, so every line break turns into two blanks and the value stays on
        // its line.
        store.SetValue("B", "y", "line one\r\n<BURNER>\r\n[X]");
        store.SelectGroup("Editor");
        // The text is split into entries: the empty line yields none and the final LF does not end
        // up in the value, which leaves K1=v1 and K2=v=2.
        store.SetSectionText("Clips", "k1=v1\r\n\r\nk2=v=2\n");
        ASSERT_TRUE(store.Write());
    }
    CProfileStore back;
    ASSERT_TRUE(back.Open(path.c_str(), FALSE));
    // A count of 2 also shows that the <BURNER> inside the value did not turn into a third group.
    EXPECT_EQ(back.GroupCount(), 2);
    back.SelectGroup("capture");
    CString key, value;
    ASSERT_TRUE(back.GetEntry("A", 1, key, value));
    EXPECT_EQ(std::string(key) + "=" + std::string(value), "X=2");
    ASSERT_TRUE(back.GetValue("B", "Y", value));
    EXPECT_EQ(std::string(value), "line one  <BURNER>  [X]");
    EXPECT_FALSE(back.GetEntry("A", 2, key, value));
    // A negative index is refused just like one past the end.
    EXPECT_FALSE(back.GetEntry("A", -1, key, value));
    back.SelectGroup("EDITOR");
    ASSERT_TRUE(back.GetEntry("Clips", 1, key, value));
    EXPECT_EQ(std::string(key) + "=" + std::string(value), "K2=v=2");
    EXPECT_FALSE(back.GetEntry("Clips", 2, key, value));
}

TEST_F(ProjectStoreTest, ComponentViewAnswersFailuresWithNullOuts) {
    CProfileStore store;
    store.OpenEmpty();
    store.SelectGroup("Burner");
    auto* object = new CProfileObject;
    // The object only borrows the store, which lives on this test's stack, so the last Release has
    // to come before the test returns.
    object->m_store = &store;
    IPackProfile* profile = nullptr;
    ASSERT_EQ(object->QueryInterface(IID_IPackProfile, reinterpret_cast<void**>(&profile)), S_OK);
    EXPECT_EQ(profile->SetValue("Disc", "Label", "HOLIDAY"), S_OK);
    // Filled with a marker beforehand, so that a null afterwards proves the failing call cleared
    // the pointer and did not merely leave it alone.
    const char* value = "stale";
    const char* key = "stale";
    EXPECT_EQ(profile->GetValue("Disc", "label", &value), S_OK);
    EXPECT_STREQ(value, "HOLIDAY");
    EXPECT_EQ(profile->GetValue("Disc", "none", &value), E_FAIL);
    EXPECT_EQ(value, nullptr);
    value = "stale";
    // Disc has a single entry at index 0, so index 1 fails and both outs must be cleared.
    EXPECT_EQ(profile->GetEntry("Disc", 1, &key, &value), E_FAIL);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(value, nullptr);
    // Either out pointer may be null; the result still tells whether the entry exists.
    EXPECT_EQ(profile->GetValue("Disc", "label", nullptr), S_OK);
    EXPECT_EQ(profile->GetEntry("Disc", 0, nullptr, nullptr), S_OK);
    EXPECT_EQ(profile->SetSectionText("Disc", "a=b"), S_OK);
    // QueryInterface took the only reference, so this Release brings the count to 0 and neither
    // pointer may be used afterwards.
    EXPECT_EQ(profile->Release(), 0u);
}

TEST_F(ProjectStoreTest, UnopenablePathsFail) {
    CProfileStore store;
    EXPECT_FALSE(store.Open(tmp.file("missing.ilj").c_str(), FALSE));
    EXPECT_FALSE(store.Open("", TRUE));
    // TRUE creates a file but not the folders leading to it.
    EXPECT_FALSE(store.Open(tmp.file("no/such/folder/p.ilj").c_str(), TRUE));
}

// A save cut short by the file-size limit leaves the old project as it was.
TEST_F(ProjectStoreTest, FailedWriteLeavesTheOldFileUntouched) {
    std::string path = tmp.file("p.ilj");
    const std::string old = "\r\n\r\n<CAPTURE>\r\n\r\n[MAINDLG]\r\nPAGE=2\r\n";
    TempDir::WriteFile(path, old);
    // The size limit holds for a whole process and cannot simply be raised again, so it is set in
    // a child and the test program keeps its own.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal kills the process. Ignored, the write past the limit fails with
        // an error instead, which Write can then report.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        CProfileStore store;
        // Exit code 2 keeps a failed Open apart from code 1, a Write that claimed success. _exit
        // leaves at once, so the child neither runs further tests nor cleans up what the parent
        // still uses.
        if (!store.Open(path.c_str(), TRUE)) _exit(2);
        store.SelectGroup("Capture");
        // Each entry takes 55 bytes in the file, so a hundred come to about 5500, far beyond the
        // limit of 100.
        for (int i = 0; i < 100; ++i)
            store.SetValue("FileList", "File", "/some/long/path/of/a/recording.mpg,0,0,0,0,0,0,0");
        _exit(store.Write() ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write reported success";
    EXPECT_EQ(TempDir::ReadFile(path), old);
    // Nothing is left beside it.
    int files = 0;
    for (auto& entry : std::filesystem::directory_iterator(tmp.path())) files += entry.is_regular_file();
    // The one file is the project itself; a leftover from the broken save would make it two.
    EXPECT_EQ(files, 1);
}

// Hostile files: random mutations of a real project, huge lines, NULs and many
// entries are read without harm, and what is read writes back and reads again.
TEST_F(ProjectStoreTest, HostileFilesReadSafely) {
    const std::string seed =
        "\r\n\r\n<CAPTURE>\r\n\r\n[MAINDLG]\r\nPAGE=1\r\n\r\n[FILELIST]\r\nFILE=/a,b.mpg,0,1,2,3,4,5,6\r\n"
        "\r\n\r\n<EDITOR>\r\n\r\n[CLIPS]\r\nC=1\r\n";
    std::vector<std::string> inputs = {std::string(1 << 20, 'x'), std::string(1 << 20, '\0'),
                                       "[" + std::string(1 << 20, 'a') + "]\r\n" + std::string(1 << 20, '=')};
    std::string many = "[S]\r\n";
    for (int i = 0; i < 100000; ++i) many += "K" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
    inputs.push_back(many);
    // The fixed seed gives the same inputs on every run, so a failure can be repeated.
    std::mt19937 random(22);
    // The NUL in the middle is one of the 12 characters to pick from; "sizeof - 1" leaves out only
    // the terminating one.
    const char alphabet[] = "<>[]=\r\n\0 aZ,";
    for (int i = 0; i < 2000; ++i) {
        std::string mutated = seed;
        // The remainder is 0 to 7 and the loop runs down to 0, so each input gets one to eight
        // edits.
        for (int n = random() % 8; n >= 0; --n) {
            size_t at = random() % mutated.size();
            switch (random() % 3) {
                case 0:
                    mutated[at] = alphabet[random() % (sizeof alphabet - 1)];
                    break;
                case 1:
                    mutated.erase(at, random() % 8);
                    break;
                default:
                    mutated.insert(at, 1, alphabet[random() % (sizeof alphabet - 1)]);
                    break;
            }
            // The next edit takes a remainder by the size, which must not be zero.
            if (mutated.empty()) mutated = "x";
        }
        inputs.push_back(mutated);
    }
    for (const std::string& input : inputs) {
        CProfileStore store;
        store.OpenEmpty();
        // The length is passed along because the inputs contain NULs.
        store.Parse(input.data(), input.size());
        CString once = store.Format();
        ASSERT_EQ(once.Find('\0'), -1);
        CProfileStore again;
        again.OpenEmpty();
        again.Parse(once, static_cast<size_t>(once.GetLength()));
        CString value;
        again.SelectGroup("Capture");
        // The result is ignored, since a mutation may have removed the entry; what counts is that
        // the look-up gets through.
        again.GetValue("FileList", "File", value);
    }
}

}  // namespace

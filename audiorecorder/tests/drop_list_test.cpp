// The burn dialogs' drop-target list: what a drop from the desktop lists, and how.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "discwriter_test/disc_support.h"
#include "drop_file_list.h"
#include "recorder_fixture.h"

namespace {

using recorder_test::Pump;

// Sends a list control the WM_DROPFILES message a desktop drop would send, then compares the rows
// it shows. The fixture makes a popup window with the list as its child, and a half-second MP3
// that Copy duplicates under the names a test needs. Drop sends the message and pumps the queue,
// and Rows then reads the first column from the top, so a test calls them in that order. The last
// test leaves messages aside and calls the static link resolver directly.
class DropListTest : public recorder_test::RecorderTest {
protected:
    void SetUp() override {
        RecorderTest::SetUp();
        host = ::CreateWindowEx(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 500, 300, nullptr, nullptr, nullptr,
                                nullptr);
        list = std::make_unique<CDropFileList>();
        ASSERT_TRUE(
            list->Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 500, 300), CWnd::FromHandle(host), 1004));
        list->InsertColumn(0, "File name", LVCFMT_LEFT, 300);
        list->InsertColumn(1, "File size", LVCFMT_LEFT, 100);
        if (tone.empty()) tone = discwriter_test::MakeToneFile(tmp.file("tone.mp3"), 44100, 2, 0.5);
        ASSERT_FALSE(tone.empty());
    }
    void TearDown() override {
        // The list's window goes first, while its C++ object and its parent window both still
        // exist.
        list->DestroyWindow();
        list.reset();
        ::DestroyWindow(host);
        RecorderTest::TearDown();
    }
    void Drop(const std::vector<std::string>& paths) {
        HGLOBAL drop = UserMakeDropFiles(paths);
        list->SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(drop));
        Pump();
    }
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        for (int i = 0; i < list->GetItemCount(); ++i) rows.push_back(static_cast<LPCSTR>(list->GetItemText(i, 0)));
        return rows;
    }
    std::string Copy(const std::string& name) {
        const std::string path = tmp.file(name);
        // A name can be used once per test, because copy_file without options throws when the
        // destination already exists.
        std::filesystem::copy_file(tone, path);
        return path;
    }

    HWND host = nullptr;
    std::unique_ptr<CDropFileList> list;
    std::string tone;
};

TEST_F(DropListTest, DropsAreListedNewestFirstWithLinksFollowedAndOnlyAudioTaken) {
    const std::string a = Copy("a.mp3"), b = Copy("b.mp3"), c = Copy("c.mp3");
    const std::string symlink = tmp.file("link-to-a.mp3");
    std::filesystem::create_symlink(a, symlink);
    const std::string desktop = tmp.file("b.desktop");
    testing_support::TempDir::WriteFile(desktop, "[Desktop Entry]\nType=Link\nName=b\nURL=file://" + b + "\n");
    // The name ends in .mp3 but the content is plain text, so a list that went by the extension
    // alone would fail this case.
    const std::string text = tmp.file("notes.mp3");
    testing_support::TempDir::WriteFile(text, "not audio\n");
    const std::string folder = tmp.file("folder");
    std::filesystem::create_directory(folder);
    // A path longer than the old 260 characters is taken whole.
    std::string deep = tmp.path();
    while (deep.size() < 300) deep += "/a_rather_long_folder_name";
    // Each step of the loop adds 26 characters, so a temporary path of 20 ends at 20 + 11 * 26 =
    // 306, while each added folder name is only 25 long.
    std::filesystem::create_directories(deep);
    const std::string longPath = deep + "/long.mp3";
    std::filesystem::copy_file(tone, longPath);

    struct Case {
        const char* what;
        std::vector<std::string> dropped;
        std::vector<std::string> rows;  // the whole list afterwards, top first
    } cases[] = {
        {"three files: the last dropped on top", {a, b, c}, {c, b, a}},
        {"a symbolic link lists its target, once", {symlink, a}, {a}},
        {"a desktop link lists its target", {desktop}, {b}},
        {"the same file twice", {c, c}, {c}},
        {"a folder is no audio", {folder}, {}},
        {"a file that is not audio", {text}, {}},
        {"a path over 260 characters", {longPath}, {longPath}},
        {"a path that does not exist", {tmp.file("gone.mp3")}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The cases share files such as a, and a file already listed is not listed twice, so
        // leftover rows would change the next result.
        list->DeleteAllItems();
        Drop(k.dropped);
        EXPECT_EQ(Rows(), k.rows);
    }
    // The size column: the file's length in MB, right-aligned in ten characters.
    list->DeleteAllItems();
    Drop({a});
    char size[32];
    // A file of 8192 bytes gives 0.0078, which prints as six spaces, 0.01 and the unit.
    std::snprintf(size, sizeof(size), "%10.2f MB", std::filesystem::file_size(a) / 1048576.0);
    EXPECT_EQ(std::string(list->GetItemText(0, 1)), size);
}

TEST_F(DropListTest, ReadsTheTargetsOfLinksOnly) {
    const std::string a = Copy("a.mp3");
    const std::string symlink = tmp.file("s.mp3");
    std::filesystem::create_symlink(a, symlink);
    EXPECT_EQ(std::string(CDropFileList::ResolveShortcut(symlink.c_str())), a);
    // An empty result means there was no link to follow; a plain file, an empty path and a missing
    // file all give it.
    EXPECT_TRUE(CDropFileList::ResolveShortcut(a.c_str()).IsEmpty());
    EXPECT_TRUE(CDropFileList::ResolveShortcut("").IsEmpty());
    EXPECT_TRUE(CDropFileList::ResolveShortcut(tmp.file("missing").c_str()).IsEmpty());
}

}  // namespace

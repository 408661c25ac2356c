// The owner protocol: a dialog started with "/owner=" registers with its owner,
// a second registration of the same program replaces the first, closing a child
// unregisters it, closing the owner tells the children; blocks posted from
// another process are never touched.
#include "dialog_fixture.h"
#include "ui/drop_dialog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Exercises CDropDialog's owner messages, first between dialogs of one process and then from a
// spawned copy of this same executable. The fixture opens each dialog with its own command line
// placed in the app object. Registrations travel as posted WM_OWNER_NOTIFY messages whose LPARAM
// carries a global memory block, so a test pumps until the owner's noted codes or the registered
// count reach the expected number before it checks the list. That list is read through static
// functions of CDropDialog, without naming an owner.
extern char** environ;

using namespace dialog_test;

namespace {

enum : UINT { kDialogId = 5301 };

const DLGITEMLAYOUT kItems[] = {{IDCANCEL, "Button", "Close", WS_VISIBLE, 0, 10, 10, 80, 24}};
const DLGLAYOUT kLayout = {WS_POPUP | WS_CAPTION, 0, 40, 40, 200, 100, "Owner test", nullptr, nullptr, 9, kItems, 1};

class NotedDialog : public CDropDialog {
public:
    NotedDialog() : CDropDialog(kDialogId) {}
    std::vector<WPARAM> codes;
    int fileDrops = 0;
    void OnDropFiles(HGLOBAL) override { ++fileDrops; }

protected:
    // The code is noted before the base class acts on it, so notifications whose block is ignored
    // count too; the tests wait on that count.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_OWNER_NOTIFY) codes.push_back(wParam);
        return CDropDialog::WindowProc(message, wParam, lParam);
    }
};

std::string Hex(HWND hwnd) {
    char text[32];
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(hwnd)));
    return text;
}

// Keeps what follows the last slash, so "/opt/bin/tests" gives "tests"; the path must hold a
// slash.
std::string OwnExecutableName() {
    char path[512] = {};
    ::GetModuleFileName(nullptr, path, sizeof path);
    return std::strrchr(path, '/') + 1;
}

// Builds the zeroed, unlocked block that a registration message carries. With a size below a whole
// record nothing is written, so a request for 8 bytes gives a block of zeros instead of a write
// past its end.
HGLOBAL RecordBlock(HWND hwnd, const std::string& name, SIZE_T size = sizeof(OwnerChildRecord)) {
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* bytes = static_cast<char*>(::GlobalLock(block));
    if (size >= sizeof(OwnerChildRecord)) {
        auto* record = reinterpret_cast<OwnerChildRecord*>(bytes);
        record->hwnd = hwnd;
        // Copying one byte less than the field leaves the last zero of the block as terminator,
        // even for a name that is too long.
        std::strncpy(record->exeName, name.c_str(), sizeof record->exeName - 1);
    }
    ::GlobalUnlock(block);
    return block;
}

std::vector<std::pair<HWND, std::string>> Registered() {
    std::vector<std::pair<HWND, std::string>> out;
    OwnerChildRecord r{};
    for (int i = 0; CDropDialog::GetRegisteredChild(i, &r); ++i) out.emplace_back(r.hwnd, r.exeName);
    return out;
}

class OwnerProtocol : public OleTest {
protected:
    void SetUp() override {
        OleTest::SetUp();
        Register(kDialogId, kLayout);
        app.m_lpCmdLine = none;
    }
    // Every window is destroyed before the first object is deleted, so a message sent while one
    // dialog closes still finds the others alive.
    void TearDown() override {
        for (NotedDialog* d : made) d->DestroyWindow();
        for (NotedDialog* d : made) delete d;
        OleTest::TearDown();
    }
    // The dialog sees its command line only while it is constructed and created; afterwards the
    // app points at the empty text again. The string itself stays in commandLines, because the app
    // holds a bare pointer to its characters.
    NotedDialog* Open(const std::string& commandLine) {
        commandLines.push_back(commandLine);
        app.m_lpCmdLine = commandLines.back().data();
        auto* d = new NotedDialog;
        made.push_back(d);
        EXPECT_TRUE(d->Create(kDialogId));
        app.m_lpCmdLine = none;
        return d;
    }
    CWinApp app;
    char none[1] = "";
    std::vector<std::string> commandLines{};
    std::vector<NotedDialog*> made;
};

TEST_F(OwnerProtocol, ChildrenRegisterAreReplacedUnregisterAndHearTheOwnerGo) {
    // Room for eight keeps later additions from moving the strings, so pointers into earlier ones
    // stay valid.
    commandLines.reserve(8);
    NotedDialog* owner = Open("");
    EXPECT_EQ(owner->GetOwnerWindow(), nullptr);
    // The switch stands between a quoted name with a blank and another switch, so it has to be
    // found mid-line and its number has to end at the blank.
    NotedDialog* child = Open("\"a b.mpg\" /owner=" + Hex(owner->m_hWnd) + " /x");
    EXPECT_EQ(child->GetOwnerWindow(), owner->m_hWnd);
    ASSERT_TRUE(PumpUntil([&] { return CDropDialog::GetRegisteredChildCount() == 1; }));
    const std::string exe = OwnExecutableName();
    EXPECT_EQ(Registered(), (std::vector<std::pair<HWND, std::string>>{{child->m_hWnd, exe}}));

    // The same program in another case replaces the handle instead of adding a record.
    std::string shouted = exe;
    for (char& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    NotedDialog* other = Open("");
    ::PostMessage(owner->m_hWnd, WM_OWNER_NOTIFY, OWNER_NOTIFY_REGISTER,
                  reinterpret_cast<LPARAM>(RecordBlock(other->m_hWnd, shouted)));
    // A block smaller than a record, and a handle that is no block, are ignored.
    ::PostMessage(owner->m_hWnd, WM_OWNER_NOTIFY, OWNER_NOTIFY_REGISTER,
                  reinterpret_cast<LPARAM>(RecordBlock(nullptr, "", 8)));
    ::PostMessage(owner->m_hWnd, WM_OWNER_NOTIFY, OWNER_NOTIFY_REGISTER, 0x1234);
    // The child's own registration and the three posts above make 4 codes.
    ASSERT_TRUE(PumpUntil([&] { return owner->codes.size() == 4; }));
    // Only the handle changes: the record keeps the name in its first spelling, not the upper-case
    // one.
    EXPECT_EQ(Registered(), (std::vector<std::pair<HWND, std::string>>{{other->m_hWnd, exe}}));

    // Closing a child unregisters its handle.
    ::PostMessage(owner->m_hWnd, WM_OWNER_NOTIFY, OWNER_NOTIFY_REGISTER,
                  reinterpret_cast<LPARAM>(RecordBlock(child->m_hWnd, exe)));
    ASSERT_TRUE(PumpUntil([&] { return owner->codes.size() == 5; }));
    child->SendMessage(WM_CLOSE);
    ASSERT_TRUE(PumpUntil([&] { return owner->codes.size() == 6; }));
    EXPECT_EQ(owner->codes.back(), static_cast<WPARAM>(OWNER_NOTIFY_UNREGISTER));
    EXPECT_EQ(CDropDialog::GetRegisteredChildCount(), 0);
    EXPECT_FALSE(child->IsWindowVisible()) << "then the dialog is cancelled";

    // Closing the owner tells every registered child, which forgets its owner.
    NotedDialog* late = Open("/owner=0x" + Hex(owner->m_hWnd));
    // The handle is accepted with a 0x prefix as well as with bare digits.
    ASSERT_TRUE(PumpUntil([&] { return CDropDialog::GetRegisteredChildCount() == 1; }));
    owner->SendMessage(WM_CLOSE);
    // The list is empty as soon as the close returns, while the child learns of it only through
    // further pumping.
    EXPECT_EQ(CDropDialog::GetRegisteredChildCount(), 0);
    ASSERT_TRUE(PumpUntil([&] { return late->GetOwnerWindow() == nullptr; }));
    EXPECT_EQ(late->codes, std::vector<WPARAM>{OWNER_NOTIFY_OWNER_GONE});
}

TEST_F(OwnerProtocol, OwnerTextThatIsNoNumberGivesNoOwner) {
    NotedDialog* d = Open("/owner=zz");
    EXPECT_EQ(d->GetOwnerWindow(), nullptr);
    d->SendMessage(WM_CLOSE);  // without an owner: tells the (no) children
    EXPECT_EQ(CDropDialog::GetRegisteredChildCount(), 0);
}

// The other process: posts to the owner named in its environment, then ends.
TEST(OwnerProtocolOtherProcess, PostsBlocksItDoesNotOwn) {
    const char* shared = std::getenv("LUMETRA_OWNER_CHILD");
    if (!shared) GTEST_SKIP() << "started by ABlockFromAnotherProcessIsNeverTouched";
    // The starter's runtime directory has to be in place before the first post, so that this
    // process reaches the window named by the starter.
    setenv("XDG_RUNTIME_DIR", shared, 1);
    HWND owner = reinterpret_cast<HWND>(std::strtoull(std::getenv("LUMETRA_OWNER_WINDOW"), nullptr, 16));
    LPARAM block = static_cast<LPARAM>(std::strtoull(std::getenv("LUMETRA_OWNER_BLOCK"), nullptr, 16));
    bool posted = ::PostMessage(owner, WM_OWNER_NOTIFY, OWNER_NOTIFY_REGISTER, block) &&
                  ::PostMessage(owner, WM_OWNER_NOTIFY, OWNER_NOTIFY_DROP_FILES, block) &&
                  ::PostMessage(owner, WM_OWNER_NOTIFY, OWNER_NOTIFY_UNREGISTER, 0);
    std::error_code ec;
    std::filesystem::remove_all(std::getenv("LUMETRA_REGISTRY_DIR"), ec);
    // Ends at once, without the test runner's report or exit handlers; the status tells the
    // starter whether all three posts succeeded.
    _exit(posted ? 0 : 3);
}

TEST_F(OwnerProtocol, ABlockFromAnotherProcessIsNeverTouched) {
    if (std::getenv("LUMETRA_OWNER_CHILD")) GTEST_SKIP();
    NotedDialog* owner = Open("");
    // A block of this process whose handle the other process names.
    HGLOBAL block = RecordBlock(owner->m_hWnd, "intruder");

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.emplace_back(std::string("LUMETRA_OWNER_CHILD=") + std::getenv("XDG_RUNTIME_DIR"));
    env.emplace_back("LUMETRA_OWNER_WINDOW=" + Hex(owner->m_hWnd));
    env.emplace_back("LUMETRA_OWNER_BLOCK=" + Hex(static_cast<HWND>(block)));
    // Pointers are taken only once env is complete, since adding a string could move the earlier
    // ones.
    std::vector<char*> envp;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    char arg0[] = "owner_child";
    char arg1[] = "--gtest_filter=OwnerProtocolOtherProcess.*";
    char* argv[] = {arg0, arg1, nullptr};
    pid_t pid = 0;
    // The link names the running executable, so the filter in argv selects the posting test from
    // the same binary.
    ASSERT_EQ(posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, envp.data()), 0);
    ASSERT_TRUE(PumpUntil([&] { return owner->codes.size() == 3; }, 20000));
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    EXPECT_EQ(owner->codes,
              (std::vector<WPARAM>{OWNER_NOTIFY_REGISTER, OWNER_NOTIFY_DROP_FILES, OWNER_NOTIFY_UNREGISTER}));
    EXPECT_EQ(CDropDialog::GetRegisteredChildCount(), 0) << "nothing registered";
    EXPECT_EQ(owner->fileDrops, 0) << "nothing handed on";
    EXPECT_EQ(::GlobalSize(block), sizeof(OwnerChildRecord)) << "the block is still ours";
    // GlobalFree returns null on success, so the handle was still valid and had not been freed by
    // the owner.
    EXPECT_EQ(::GlobalFree(block), nullptr);
}

}  // namespace

// The shell link object: what a symbolic link and a desktop link entry resolve to.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "com/com.h"
#include "com/shell_link.h"
#include "testing/temp_dir.h"
#include "win32/error.h"
#include "win32/text.h"

namespace {

class ShellLinkTest : public testing_support::TempDirTest {
protected:
    void SetUp() override { CoInitialize(nullptr); }
    void TearDown() override { CoUninitialize(); }
    // The target the object gives for `link`, or "<no link>" when Load refuses it.
    std::string Resolve(const std::string& link, int cch = 4096) {
        IShellLinkA* shell = nullptr;
        EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&shell)),
                  S_OK);
        // EXPECT lets the helper run on, and ASSERT cannot be used in a function that returns a
        // value, so a failed creation has to be caught here before the pointer is used.
        if (!shell) return "<no object>";
        IPersistFile* file = nullptr;
        EXPECT_EQ(shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
        std::string result = "<no link>";
        if (SUCCEEDED(file->Load(win32::Utf8ToWide(link).c_str(), 0))) {
            std::string buffer(cch, '\0');
            // Kept in the fixture so that a test can check the exact error. It changes only when
            // Load succeeded, and the next such call overwrites it.
            lastGetPath = shell->GetPath(buffer.data(), cch, nullptr, SLGP_UNCPRIORITY);
            // Copies up to the terminator; the buffer itself is cch characters long and would not
            // compare equal to a shorter path.
            result = SUCCEEDED(lastGetPath) ? std::string(buffer.c_str()) : "<does not fit>";
        }
        file->Release();
        shell->Release();
        return result;
    }
    HRESULT lastGetPath = S_OK;
};

TEST_F(ShellLinkTest, SymbolicLinksResolveToTheFileAtTheEndOfTheChain) {
    const std::string song = tmp.file("song.mp3");
    testing_support::TempDir::WriteFile(song, "x");
    ASSERT_EQ(symlink(song.c_str(), tmp.file("first").c_str()), 0);
    ASSERT_EQ(symlink("first", tmp.file("second").c_str()), 0);  // relative, through another link
    // The result is an absolute path at the end of the chain. "second" holds only the text
    // "first", which is taken relative to the folder of the link.
    EXPECT_EQ(Resolve(tmp.file("first")), song);
    EXPECT_EQ(Resolve(tmp.file("second")), song);
    // A link to nothing still names its target; the caller finds it missing.
    ASSERT_EQ(symlink("gone.mp3", tmp.file("dangling").c_str()), 0);
    EXPECT_EQ(Resolve(tmp.file("dangling")), tmp.file("gone.mp3"));
}

TEST_F(ShellLinkTest, DesktopEntriesOfTypeLinkWithAFileUrl) {
    struct Case {
        const char* entry;
        std::string expected;
    };
    // Accepted are file URLs with no host or with localhost, in any key order, with spaces around
    // the equals sign and with %20 decoded. Refused are other types, schemes, hosts and groups,
    // and %00, which would decode to a zero byte and end the path early.
    const Case cases[] = {
        {"[Desktop Entry]\nType=Link\nName=x\nURL=file:///music/a%20b.mp3\n", "/music/a b.mp3"},
        {"# made by hand\n[Desktop Entry]\nURL = file://localhost/music/c.mp3\nType = Link\n", "/music/c.mp3"},
        {"[Desktop Entry]\nType=Link\nURL=file:/music/d.mp3\n", "/music/d.mp3"},
        {"[Desktop Entry]\nType=Application\nExec=rm -rf /\nURL=file:///music/e.mp3\n", "<no link>"},
        {"[Desktop Entry]\nType=Link\nURL=https://example.org/f.mp3\n", "<no link>"},
        {"[Desktop Entry]\nType=Link\nURL=file://otherhost/g.mp3\n", "<no link>"},
        {"[Desktop Entry]\nType=Link\nURL=file:///music/h%00.mp3\n", "<no link>"},
        {"[Other Group]\nType=Link\nURL=file:///music/i.mp3\n", "<no link>"},
    };
    for (const Case& c : cases) {
        // The same file is rewritten for each case. Resolve creates a new object each time, so
        // nothing carries over from the case before.
        const std::string link = tmp.file("entry.desktop");
        testing_support::TempDir::WriteFile(link, c.entry);
        EXPECT_EQ(Resolve(link), c.expected) << c.entry;
    }
}

TEST_F(ShellLinkTest, PlainFilesFoldersAndMissingPathsAreNoLinks) {
    // The content is a valid link entry, so the refusal shows that text alone does not make a file
    // a link: the .desktop name counts too.
    testing_support::TempDir::WriteFile(tmp.file("song.mp3"), "[Desktop Entry]\nType=Link\nURL=file:///x\n");
    EXPECT_EQ(Resolve(tmp.file("song.mp3")), "<no link>");
    EXPECT_EQ(Resolve(tmp.path()), "<no link>");
    EXPECT_EQ(Resolve(tmp.file("missing.desktop")), "<no link>");
}

TEST_F(ShellLinkTest, ATargetLongerThanTheBufferIsRefusedNotCut) {
    const std::string target = "/" + std::string(300, 'a') + ".mp3";
    // symlink does not check its target, so the file need not exist. The path has 1 + 300 + 4 =
    // 305 characters, too many for the 260 passed below but well within the default of 4096.
    ASSERT_EQ(symlink(target.c_str(), tmp.file("long").c_str()), 0);
    EXPECT_EQ(Resolve(tmp.file("long"), 260), "<does not fit>");
    // Must be read before the next Resolve, which replaces the stored result.
    EXPECT_EQ(lastGetPath, HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(Resolve(tmp.file("long")), target);
}

}  // namespace

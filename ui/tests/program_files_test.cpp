// The installation folder read from the registry, the release of a program's resource
// libraries at exit, and the help and support pages the programs open.
#include <gtest/gtest.h>

#include "testing/temp_dir.h"
#include "testing/xdg_open.h"
#include "ui/program_files.h"
#include "ui/registry_helpers.h"
#include "win32/module.h"

#include <string>

namespace {

// Reads the value without a default, so that looking does not store anything. "<missing>" keeps an
// absent value apart from a stored empty string.
std::string StoredAppPath() {
    char value[kRegStringBufferSize] = {};
    return ReadRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "AppPath", value, nullptr) ? value : "<missing>";
}

class AppPath : public ::testing::Test {
protected:
    // Deletes the value before each test, so a path stored by an earlier one cannot decide the
    // result. A key that cannot be opened is simply skipped.
    void SetUp() override {
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, 0, KEY_WRITE, &key) == ERROR_SUCCESS) {
            RegDeleteValue(key, "AppPath");
            RegCloseKey(key);
        }
    }
};

TEST_F(AppPath, IsTheStoredFolderWithOneFinalSlash) {
    const struct {
        const char* stored;
        const char* expected;
    } cases[] = {
        {"/opt/suite", "/opt/suite/"},
        {"/opt/suite/", "/opt/suite/"},
        {"", "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_TRUE(WriteRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "AppPath", c.stored));
        EXPECT_STREQ(ReadAppPath(), c.expected);
        // The final slash is added only to the returned path; the registry keeps the text as it
        // was stored.
        EXPECT_EQ(StoredAppPath(), c.stored);
    }
}

TEST_F(AppPath, DefaultsToTheProgramsOwnFolderAndStoresIt) {
    const std::string own = win32::InstallationFolder();
    // Confirms that nothing is stored yet; otherwise the next call would not reach the default.
    ASSERT_EQ(StoredAppPath(), "<missing>");
    EXPECT_EQ(std::string(ReadAppPath()), own);
    EXPECT_EQ(StoredAppPath(), own);
}

TEST(ResourceLibraries, AreFreedOnceAndTheProgramGetsItsOwnResourcesBack) {
    const std::string module = win32::InstallationFolder() + "libui_toolkit.so";
    HMODULE language = ::LoadLibrary(module.c_str());
    // Loading the same module again adds a second reference, so freeing both handles is balanced.
    HMODULE extra = ::LoadLibrary(module.c_str());
    ASSERT_NE(language, nullptr);
    ASSERT_NE(extra, nullptr);
    // Makes the library the source of resources, so the check on AfxGetResourceHandle below can
    // show that freeing it switches back to the program's own instance.
    AfxSetResourceHandle(language);

    FreeResourceLibraries(&language, &extra);
    EXPECT_EQ(language, nullptr);
    EXPECT_EQ(extra, nullptr);
    EXPECT_EQ(AfxGetResourceHandle(), AfxGetInstanceHandle());

    // Nothing loaded, or already freed: nothing to do.
    FreeResourceLibraries(&language, &extra);
    HMODULE none = nullptr;
    // The second argument may be null for a program with just one library.
    FreeResourceLibraries(&none, nullptr);
    EXPECT_EQ(none, nullptr);
}

class SuiteHelp : public testing_support::TempDirTest {
protected:
    testing_support::XdgOpenStandIn opener{tmp};
};

TEST_F(SuiteHelp, OpensTheHelpOfTheInstallationFolderWithOrWithoutItsFinalSlash) {
    // "Lumetra3.chm" is the help folder's index page here.
    ::CreateDirectory(tmp.file("Lumetra3.help").c_str(), nullptr);
    testing_support::TempDir::WriteFile(tmp.file("Lumetra3.help/index.html"), "<html/>");
    // Both spellings must lead to the same file, with no doubled slash in the path.
    for (const std::string& folder : {tmp.path(), tmp.path() + "/"}) {
        SCOPED_TRACE(folder);
        // Forgets the previous round's page, which would otherwise pass for this round's.
        opener.Clear();
        OpenSuiteHelp(nullptr, folder.c_str());
        EXPECT_EQ(opener.WaitForOpened(), tmp.file("Lumetra3.help/index.html") + "\n");
    }
}

TEST(SupportAddress, TakesTheLanguageOnlyWhereTheAddressAsksForIt) {
    struct Case {
        const char* address;
        const char* expected;
    } cases[] = {
        {"http://support.example/?lang=", "http://support.example/?lang=1033"},
        {"http://support.example/", "http://support.example/"},
        {"", ""},
    };
    // The language goes on the end of the address that closes with "lang="; the other two, the
    // empty one included, come back unchanged.
    for (const Case& c : cases) EXPECT_STREQ(SupportAddress(c.address, "1033"), c.expected) << c.address;
}

}  // namespace

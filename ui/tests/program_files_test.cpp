// The installation folder read from the registry, and the release of a program's
// resource libraries at exit.
#include <gtest/gtest.h>

#include "ui/program_files.h"
#include "ui/registry_helpers.h"
#include "win32/module.h"

#include <string>

namespace {

std::string StoredAppPath() {
    char value[kRegStringBufferSize] = {};
    return ReadRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "AppPath", value, nullptr) ? value : "<missing>";
}

class AppPath : public ::testing::Test {
protected:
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
        EXPECT_EQ(StoredAppPath(), c.stored);
    }
}

TEST_F(AppPath, DefaultsToTheProgramsOwnFolderAndStoresIt) {
    const std::string own = win32::InstallationFolder();
    ASSERT_EQ(StoredAppPath(), "<missing>");
    EXPECT_EQ(std::string(ReadAppPath()), own);
    EXPECT_EQ(StoredAppPath(), own);
}

TEST(ResourceLibraries, AreFreedOnceAndTheProgramGetsItsOwnResourcesBack) {
    const std::string module = win32::InstallationFolder() + "libui_toolkit.so";
    HMODULE language = ::LoadLibrary(module.c_str());
    HMODULE extra = ::LoadLibrary(module.c_str());
    ASSERT_NE(language, nullptr);
    ASSERT_NE(extra, nullptr);
    AfxSetResourceHandle(language);

    FreeResourceLibraries(&language, &extra);
    EXPECT_EQ(language, nullptr);
    EXPECT_EQ(extra, nullptr);
    EXPECT_EQ(AfxGetResourceHandle(), AfxGetInstanceHandle());

    // Nothing loaded, or already freed: nothing to do.
    FreeResourceLibraries(&language, &extra);
    HMODULE none = nullptr;
    FreeResourceLibraries(&none, nullptr);
    EXPECT_EQ(none, nullptr);
}

}  // namespace

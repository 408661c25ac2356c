// The main of every test program: each run gets a registry of its own in a fresh
// temporary folder, Qt draws offscreen, and nothing is left behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/lumetra-reg-XXXXXX";
    if (!mkdtemp(templ.data())) return 2;
    setenv("LUMETRA_REGISTRY_DIR", templ.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Programs and modules are found in the build's installation folder.
    setenv("LUMETRA_BIN_DIR", LUMETRA_TEST_BIN_DIR, 0);
    setenv("LUMETRA_SOURCE_DIR", LUMETRA_TEST_SOURCE_DIR, 0);
    // Tests never play sound through the machine's card; a device named by whoever
    // runs them (LUMETRA_AUDIO_DEVICE) is left as it is.
    setenv("LUMETRA_AUDIO_DEVICE", "none", 0);
    // The user's documents and config folders too, so no test touches the real home.
    std::string home = templ + "/home";
    std::filesystem::create_directories(home + "/Documents");
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (home + "/Documents").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (templ + "/run").c_str(), 1);
    // Nor the desktop's session bus (screen-saver inhibits and the like).
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    std::filesystem::create_directories(templ + "/run");
    std::filesystem::permissions(templ + "/run", std::filesystem::perms::owner_all);

    ::testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();

    std::error_code ec;
    std::filesystem::remove_all(templ, ec);
    return rc;
}

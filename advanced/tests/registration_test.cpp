// The suite's files are registered at every start by the installation folder's
// regsvr32, one argument vector per file, and waited for before a component is made.
#include <gtest/gtest.h>

#include <filesystem>

#include "app_globals.h"
#include "register_components.h"
#include "testing/temp_dir.h"
#include "win32/windows.h"

namespace {

using testing_support::TempDir;

class Registration : public testing_support::TempDirTest {};

TEST_F(Registration, FinishesBeforeTheWaitEndsAndBlanksAreHarmless) {
    // An installation folder with a blank in its path, holding one of the files
    // (a module that takes its time); the other twelve are missing.
    const std::string folder = tmp.file("Lumetra Suite");
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(testing_support::BinDir() + "/../tests/modules/KVThumbnail.so",
                               folder + "/KVThumbnail.so");
    const std::string log = tmp.file("registered.log");
    setenv("LUMETRA_REGISTER_LOG", log.c_str(), 1);
    g_appPath = (folder + "/").c_str();

    RegisterComponents();
    EXPECT_EQ(TempDir::ReadFile(log), "");  // running beside the start-up
    WaitForRegistrations();
    EXPECT_EQ(TempDir::ReadFile(log), "registered\n");
    WaitForRegistrations();  // nothing left to wait for
    unsetenv("LUMETRA_REGISTER_LOG");
}

}  // namespace

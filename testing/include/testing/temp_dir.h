#pragma once
// A temporary folder for one test: created fresh, removed with all it holds.
#include <gtest/gtest.h>
#include <string>

namespace testing_support {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder's path, without a trailing '/'.
    const std::string& path() const { return path_; }
    // path() + "/" + name
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    static void WriteFile(const std::string& path, const std::string& bytes);
    static std::string ReadFile(const std::string& path);

private:
    std::string path_;
};

// A fixture whose tests each get their own TempDir.
class TempDirTest : public ::testing::Test {
protected:
    TempDir tmp;
};

// The folder that holds the built programs and modules (the installation folder).
std::string BinDir();
// The root of the source tree.
std::string SourceDir();
// Registers a module of the installation folder ("kvmpeg2enc.so") as regsvr32 does,
// quietly; false when that fails.
bool RegisterModule(const std::string& module);
// Takes such a module's registration out again (regsvr32 /u); false when that fails.
bool UnregisterModule(const std::string& module);

}  // namespace testing_support

// The tests' temporary folders, removed with their contents, and the build's folders.
#include "testing/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {

namespace {
std::string BaseTemp() {
    const char* t = std::getenv("TMPDIR");
    return (t && *t) ? t : "/tmp";
}
}  // namespace

TempDir::TempDir() {
    std::string templ = BaseTemp() + "/lumetra-test-XXXXXX";
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void TempDir::WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + path);
}

std::string TempDir::ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// The build's folders; the test main puts them in the environment, where the
// installation-folder lookup of the suite finds the first one too.
std::string BinDir() {
    const char* d = std::getenv("LUMETRA_BIN_DIR");
    return d ? d : LUMETRA_TEST_BIN_DIR;
}

std::string SourceDir() {
    const char* d = std::getenv("LUMETRA_SOURCE_DIR");
    return d ? d : LUMETRA_TEST_SOURCE_DIR;
}

namespace {

bool RunRegsvr32(const std::string& options, const std::string& module) {
    const std::string bin = BinDir();
    return std::system(("'" + bin + "/regsvr32' " + options + " '" + bin + "/" + module + "'").c_str()) == 0;
}

}  // namespace

bool RegisterModule(const std::string& module) { return RunRegsvr32("/s", module); }

bool UnregisterModule(const std::string& module) { return RunRegsvr32("/s /u", module); }

}  // namespace testing_support

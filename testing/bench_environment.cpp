// A benchmark's private folders and registered modules.
#include "testing/bench_environment.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace testing_support {

BenchEnvironment::BenchEnvironment(const std::string& name, const std::vector<std::string>& modules) {
    // The process id in the name keeps benchmarks that run at the same time out of each other's
    // folders.
    folder_ = (std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(folder_ + "/run");
    // Qt expects the runtime folder to be open to its owner alone.
    std::filesystem::permissions(folder_ + "/run", std::filesystem::perms::owner_all);
    // Set before the modules are registered, because regsvr32 inherits these variables and must
    // use the private registry.
    setenv("LUMETRA_REGISTRY_DIR", folder_.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (folder_ + "/run").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder_ + "/config").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const char* env = std::getenv("LUMETRA_BIN_DIR");
    // A program at build/bench/run gives build/bin.
    bin_ = env ? env : (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "bin").string();
    for (const std::string& module : modules)
        std::system(("'" + bin_ + "/regsvr32' /s '" + bin_ + "/" + module + "'").c_str());
}

BenchEnvironment::~BenchEnvironment() {
    // With an error code remove_all reports a failure without throwing, which a destructor must
    // not do.
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

}  // namespace testing_support

#pragma once
// A benchmark's own registry, runtime and configuration folders (so that it never
// touches the user's), offscreen Qt, and the modules it needs registered from the
// build's bin/ folder. Removed with the object.
#include <string>
#include <vector>

namespace testing_support {

class BenchEnvironment {
public:
    // `name` names the folder; `modules` ("X.so") are registered with regsvr32.
    BenchEnvironment(const std::string& name, const std::vector<std::string>& modules);
    ~BenchEnvironment();
    BenchEnvironment(const BenchEnvironment&) = delete;
    BenchEnvironment& operator=(const BenchEnvironment&) = delete;

    const std::string& folder() const { return folder_; }
    // $LUMETRA_BIN_DIR, else the bin/ beside the folder of the running program.
    const std::string& bin() const { return bin_; }

private:
    std::string folder_;
    std::string bin_;
};

}  // namespace testing_support

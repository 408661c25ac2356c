#pragma once
// Starting programs with an argument vector, shared by CreateProcess and ShellExecute.
#include <string>
#include <vector>

#include "win32/types.h"

namespace win32::detail {

struct SpawnRequest {
    std::string program;            // a path, or a bare name looked up along PATH
    std::vector<std::string> argv;  // argv[0] included
    std::string workingFolder;      // empty: the caller's
    bool ownEnvironment = false;    // false: the caller's environment
    std::vector<std::string> environment;
    int stdio[3] = {-1, -1, -1};  // descriptors for 0, 1, 2; -1 keeps the caller's
};

// Starts the program; returns a waitable process handle (and its id), or NULL with the
// last error set.
HANDLE SpawnProcess(const SpawnRequest& request, DWORD* processId);

// A program name resolved as CreateProcess does: mapped ("X.exe" -> "X"); a bare name is
// looked for in the installation folder, the current folder and PATH. Empty when none.
std::string ResolveProgram(const std::string& name, bool searchPath);

}  // namespace win32::detail

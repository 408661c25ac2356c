// Registering the suite's files at start, and waiting for it before components are made.
#include "register_components.h"

#include <string>
#include <vector>

#include "app_globals.h"
#include "win32/windows.h"

namespace {
// Processes still to be waited for; their handles are owned here until WaitForRegistrations closes
// them.
std::vector<HANDLE> g_pending;
}  // namespace

void RegisterComponents() {
    const std::string regsvr32 = win32::InstallationFolder() + "regsvr32";
    for (const char* name : kComponentFiles) {
        const std::string file = std::string(g_appPath.GetString()) + name;
        // CreateProcess may write into its command line, so it gets a modifiable string.
        std::string commandLine = win32::QuoteArgument(regsvr32) + " /s " + win32::QuoteArgument(file);
        STARTUPINFO startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (!CreateProcess(regsvr32.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                           nullptr, &startup, &process))
            continue;
        CloseHandle(process.hThread);
        g_pending.push_back(process.hProcess);
    }
}

void WaitForRegistrations(DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (HANDLE process : g_pending) {
        // The timeout is shared by all: of 5000 ms with 2000 spent, the next wait gets 3000.
        // Unsigned subtraction stays right when the tick count wraps.
        const DWORD spent = GetTickCount() - start;
        WaitForSingleObject(process, spent < timeoutMs ? timeoutMs - spent : 0);
        // Closing the handle does not end a process that is still running.
        CloseHandle(process);
    }
    g_pending.clear();
}

#pragma once
// CPortavidApp: Portavid's start-up. Reads the mode and the list file from its
// arguments, loads its optional resource library and runs the conversion window.
#include <string>
#include <vector>

#include "mfc/afxwin.h"
#include "portable/profiles.h"

namespace portable {

struct PortavidCommandLine {
    PlayerMode mode = PlayerMode::Psp;
    std::string listFile;  // empty: no list
};

// The last argument is the switch, "/PSP" or "/IPOD"; the arguments before it, joined
// with single spaces, are the list file's path. No switch: PSP mode and no list.
PortavidCommandLine ParseCommandLine(const std::vector<std::string>& args);

}  // namespace portable

class CPortavidApp : public CWinApp {
public:
    CPortavidApp();
    BOOL InitInstance() override;
    int ExitInstance() override;

private:
    HMODULE m_resourceLibrary = nullptr;
};

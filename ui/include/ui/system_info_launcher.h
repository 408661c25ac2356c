#pragma once
// CSystemInfoLauncher: finds the system information program through the two
// registry values that name it and opens it.
#include "mfc/afx.h"

class CSystemInfoLauncher {
public:
    virtual ~CSystemInfoLauncher() = default;

    // The program named by HKLM "Software\Microsoft\Shared Tools\MSInfo" "Path",
    // else "MSInfo32.exe" in the folder of HKLM "Software\Microsoft\Shared Tools
    // Location" "MSInfo"; TRUE when that file exists.
    BOOL FindMsInfoPath(CString& path);
    // Opens the program when it is found; nothing happens otherwise.
    void Run();
};

// The programs' "Check your computer spec" command: runs the system information program.
void CheckComputerSpec();

#pragma once
// Windows version code, free space and file size queries, the recycle-bin delete, and
// keeping the display awake.
#include "mfc/afx.h"
#include "win32/windows.h"

// 0 at start; set once by GetWindowsVersionCode. Readers test only for >= 8 (Vista and later).
extern int g_windowsVersion;

int GetWindowsVersionCode();
// The code for one answer of GetVersionEx; `current` is kept for versions the table does not name.
int WindowsVersionCodeFor(const OSVERSIONINFOEXA& info, int current);

// Free space in KB of the volume that holds `path` (which need not exist yet);
// -1 when unknown. Capped at INT_MAX, so volumes with more than 2 TiB free read as 2 TiB.
int GetFreeSpaceOfPath(const char* path);
// Free bytes of the volume of `path`; all bits set when unknown.
ULONGLONG GetDiskFreeBytes(const char* path);
// Length of the file in KB; 0 when it cannot be opened.
int GetFileSizeKB(CString path);
// Moves one file or folder to the recycle bin, silently; failures leave it in place
// and answer FALSE.
BOOL DeleteFileToRecycleBin(CString path);

// Keeps the display awake while a program runs: the screen saver off and the display
// required; letting it sleep gives the screen saver back as it was found, not forced on.
// Both calls may be repeated; the destructor lets the display sleep.
class CDisplayAwakeKeeper {
public:
    CDisplayAwakeKeeper() = default;
    CDisplayAwakeKeeper(const CDisplayAwakeKeeper&) = delete;
    CDisplayAwakeKeeper& operator=(const CDisplayAwakeKeeper&) = delete;
    ~CDisplayAwakeKeeper() { LetDisplaySleep(); }

    void KeepDisplayAwake();
    void LetDisplaySleep();
    BOOL IsKeepingAwake() const { return m_keptAwake; }

private:
    BOOL m_keptAwake = FALSE;
    BOOL m_screenSaverWasActive = TRUE;
};

#pragma once
// One file of the main window's list, as the capture page, the list and the
// project file hand it around.
#include <vector>

#include "win32/types.h"

struct MediaFileInfo {
    int reserved;   // 0, kept through the project file
    int duration;   // seconds
    LONGLONG size;  // bytes; DVD recordings pass 2 GiB
    int outputType;
    int isPal;
    int width;
    int height;
    char path[260];
};

// The list's records in order of arrival (the list shows them newest first).
extern std::vector<MediaFileInfo> g_fileRecords;

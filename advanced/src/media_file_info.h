#pragma once
// One file of the main window's list, as the capture page, the list and the
// project file hand it around.
#include "win32/types.h"

struct MediaFileInfo {
    int reserved;  // 0, kept through the project file
    int duration;  // seconds
    int size;      // bytes
    int outputType;
    int isPal;
    int width;
    int height;
    char path[260];
};

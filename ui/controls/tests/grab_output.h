#pragma once
// Grabs of test windows are kept for people to look at only when LUMETRA_GRAB_DIR
// names a folder; otherwise a test leaves nothing behind.
#include <cstdlib>
#include <string>

#include "user/test_hooks.h"

inline bool SaveGrabForPeople(HWND hwnd, const char* name) {
    const char* dir = std::getenv("LUMETRA_GRAB_DIR");
    if (dir == nullptr || *dir == '\0') return true;
    return UserGrabWindowToFile(hwnd, (std::string(dir) + "/" + name).c_str());
}

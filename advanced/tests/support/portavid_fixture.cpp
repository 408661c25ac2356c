// Stands in for the converter in the advanced mode's tests: shows its window
// ("iPod Conversion" or "PSP Conversion", a dialog) and writes what it was
// given to $PORTAVID_LOG: its mode, its list's path and the list's lines;
// "closed <mode>" when WM_CLOSE ends it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "user/user.h"
#include "win32/windows.h"

namespace {

std::string g_mode;

void Log(const std::string& line) {
    if (const char* log = std::getenv("PORTAVID_LOG")) std::ofstream(log, std::ios::app) << line << "\n";
}

INT_PTR CALLBACK Proc(HWND dialog, UINT message, WPARAM, LPARAM) {
    if (message == WM_CLOSE) {
        Log("closed " + g_mode);
        EndDialog(dialog, 0);
        return TRUE;
    }
    return message == WM_INITDIALOG;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const bool ipod = std::strcmp(argv[2], "/IPOD") == 0;
    g_mode = ipod ? "IPOD" : "PSP";
    Log("start " + g_mode + " " + argv[1]);
    std::ifstream list(argv[1], std::ios::binary);
    for (std::string line; std::getline(list, line);) Log("line " + line);
    DLGLAYOUT layout{};
    layout.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    layout.cx = 300;
    layout.cy = 120;
    layout.caption = ipod ? "iPod Conversion" : "PSP Conversion";
    DialogBoxIndirectParam(GetModuleHandle(nullptr), &layout, nullptr, Proc, 0);
    return 0;
}

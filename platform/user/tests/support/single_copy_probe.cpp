// A program that runs one copy at a time, as the suite's programs do: it looks for its
// window among the user's windows first, and when one is there brings it forward and
// ends. Otherwise it shows its window and runs until the file STOP appears.
// Usage: single_copy_probe TITLE STATE STOP. Writes "found" or "up" to STATE.
#include "user/user.h"
#include "win32/windows.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace {

std::string g_stop;

void Write(const char* path, const char* text) {
    if (FILE* f = std::fopen(path, "w")) {
        std::fputs(text, f);
        std::fclose(f);
    }
}

LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_TIMER) {
        struct stat st;
        if (stat(g_stop.c_str(), &st) == 0) DestroyWindow(hwnd);
        return 0;
    }
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    g_stop = argv[3];
    if (HWND running = FindWindow("SingleCopyProbe", argv[1])) {
        SetForegroundWindow(running);
        Write(argv[2], "found");
        return 3;
    }
    WNDCLASS wc{};
    wc.lpfnWndProc = MainProc;
    wc.lpszClassName = "SingleCopyProbe";
    RegisterClass(&wc);
    HWND window = CreateWindowEx(0, "SingleCopyProbe", argv[1], WS_OVERLAPPEDWINDOW, 50, 50, 300, 200, nullptr, nullptr,
                                 nullptr, nullptr);
    if (!window) return 4;
    ShowWindow(window, SW_SHOW);
    SetTimer(window, 1, 50, nullptr);
    Write(argv[2], "up");
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return 0;
}

#pragma once
// kvmpgmux: multiplexes a recording's video and audio elementary streams into one DVD
// program stream while the recording still writes them. Each stream is the file named,
// followed by its continuation pieces (name.0 ... name.99), read as they grow until
// kvmpgmux_EndCreateSource says they are complete.
#include "win32/types.h"

// Posted to the notify window when the program stream is finished (wParam 2).
#define WM_MUX_NOTIFY 1036
#define MUX_NOTIFY_DONE 2

extern "C" {
// Blocks until the program stream is finished (1), or failed or stopped (0). The three
// integers and the last one are kept for the caller's contract and have no effect.
int kvmpgmux(const char* outputPath, const char* videoPath, const char* audioPath, int a, int b, int c,
             HWND notifyWindow, int d);
// The streams are complete: latched until the job that reads them ends.
void kvmpgmux_EndCreateSource(void);
// Bytes of program stream written by the current (or last) job.
unsigned long long kvmpgmux_GetPos_DirectBurn(void);
// Ends the running job; nothing when none runs.
void kvmpgmux_Stop(void);
// Why the last job failed ("" when it did not).
const char* kvmpgmux_GetLastError(void);
}

#pragma once
// kvdvdauthor: builds the DVD-Video folders (VIDEO_TS, AUDIO_TS) that an authoring
// document describes, once the program stream it names is complete.
//
// The document: <kvdvdauthor output="folder/" jumppad="on"> with <vmg><fppgc>commands
// </fppgc></vmg> and <vts><title><pgc><vob path="stream.mpg" chapters="hh:mm:ss.f,..."/>
// </pgc></title></vts>.
#include "win32/types.h"

// Posted to the notify window when the folders are finished (wParam 2).
#define WM_AUTHOR_NOTIFY 1034
#define AUTHOR_NOTIFY_DONE 2

extern "C" {
// Blocks until the folders are built (1), or the job failed or was stopped (0). The two
// integers are kept for the caller's contract and have no effect.
int kvdvdauthor(const char* documentPath, HWND notifyWindow, int a, int b);
// The program stream is complete: latched until the job that uses it ends.
void kvdvdauthor_EndCreateSource(void);
// Ends the running job; nothing when none runs.
void kvdvdauthor_Stop(void);
// Why the last job failed ("" when it did not).
const char* kvdvdauthor_GetLastError(void);
}

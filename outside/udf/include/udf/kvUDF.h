#pragma once
// kvUDF: writes a DVD-Video UDF image of an AUDIO_TS and a VIDEO_TS folder as numbered
// pieces while it grows: the image path first, then the path with 1, 2, ... appended,
// each piece complete (pieceMiB mebibytes) before the next appears.
#include "win32/types.h"

// Posted to the notify window when the image is complete (wParam 2).
#define WM_IMAGE_NOTIFY 1037
#define IMAGE_NOTIFY_DONE 2

extern "C" {
// sources: the AUDIO_TS folder, '?', the VIDEO_TS folder. Blocks until the image is
// complete (1), or the job failed or was stopped (0).
int kvUDF(const char* sources, const char* imagePath, const char* volumeLabel, HWND notifyWindow, int pieceMiB);
// Ends the running job; nothing when none runs.
void kvUDF_Stop(void);
// Why the last job failed ("" when it did not).
const char* kvUDF_GetLastError(void);
}

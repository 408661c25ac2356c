#pragma once
// What Portavid learns of a media file before it lists it: its picture size and
// duration, through a DirectShow graph that renders the file.
#include "win32/windows.h"

// TRUE when the duration was read (seconds); width and height are 0 when the file
// has no video. FALSE for a file the graph cannot render.
BOOL MediaProbe(const char* path, int* width, int* height, double* seconds);

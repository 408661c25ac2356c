// A module for the loader tests: two exports and a resource table of its own.
#include "win32/types.h"

extern "C" __declspec(dllexport) int Win32TestModuleAdd(int a, int b) { return a + b; }

static int g_loads = 0;
__attribute__((constructor)) static void CountLoad() { ++g_loads; }
extern "C" __declspec(dllexport) int Win32TestModuleLoads() { return g_loads; }

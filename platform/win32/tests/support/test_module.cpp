// A module for the loader tests: two exports and a resource table of its own.
extern "C" __attribute__((visibility("default"))) int Win32TestModuleAdd(int a, int b) { return a + b; }

static int g_loads = 0;
__attribute__((constructor)) static void CountLoad() { ++g_loads; }
extern "C" __attribute__((visibility("default"))) int Win32TestModuleLoads() { return g_loads; }

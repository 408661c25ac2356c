#pragma once
// The Win32 core in one include (target platform_win32). ANSI functions carry the plain
// names (TCHAR is char, text is UTF-8); wide text is UTF-16 char16_t. A failing call sets
// the last error. Rooms: text.h (conversions, MulDiv), systime.h (ticks, clocks),
// sync.h (handles, waits, events, semaphores, mutexes, critical sections, interlocked),
// thread.h, process.h (CreateProcess, command lines), files.h (files, folders, paths,
// disk space, volumes), shell.h (ShellExecute, SHFileOperation and the trash, special
// folders), sysinfo.h (version, processors, memory, environment), module.h
// (LoadLibrary, installation folder), resource.h (FindResource, LoadString; resources
// are embedded with lumetra_embed_resources, see cmake/LumetraResources.cmake),
// global.h (GlobalAlloc and friends).
#include "win32/types.h"
#include "win32/error.h"
#include "win32/text.h"
#include "win32/systime.h"
#include "win32/sync.h"
#include "win32/thread.h"
#include "win32/process.h"
#include "win32/files.h"
#include "win32/shell.h"
#include "win32/sysinfo.h"
#include "win32/module.h"
#include "win32/resource.h"
#include "win32/global.h"
#if __has_include("win32/locale.h")
#include "win32/locale.h"
#endif
#if __has_include("win32/registry.h")
#include "win32/registry.h"
#endif

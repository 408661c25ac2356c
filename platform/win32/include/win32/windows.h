#pragma once
// The Win32 core in one include.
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
#if __has_include("win32/locale.h")
#include "win32/locale.h"
#endif
#if __has_include("win32/registry.h")
#include "win32/registry.h"
#endif

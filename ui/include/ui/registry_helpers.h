#pragma once
// The suite's four registry accessors. A read opens (and so creates) the key,
// and when the value is missing writes the caller's default back, so the store
// repairs itself; the caller then uses its own default.
#include "win32/windows.h"

#define SUITE_REGISTRY_KEY "SOFTWARE\\kavrion\\KV Lumetra"

// Largest text a read accepts, terminating NUL included; `out` must hold this many bytes.
constexpr DWORD kRegStringBufferSize = 1024;
// The DWORD default that means "no default": nothing is written back.
constexpr DWORD kNoDwordDefault = 0xFFFFFFFFu;

BOOL ReadRegString(HKEY hive, const char* keyPath, const char* valueName, char* out, const char* defaultText);
BOOL WriteRegString(HKEY hive, const char* keyPath, const char* valueName, const char* text);
BOOL ReadRegDword(HKEY hive, const char* keyPath, const char* valueName, DWORD* out, DWORD defaultValue);
BOOL WriteRegDword(HKEY hive, const char* keyPath, const char* valueName, DWORD value);

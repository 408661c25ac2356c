#pragma once
// Global memory blocks: the handles that clipboard and drag-and-drop data travel in.
// A fixed block's handle is its address; a moveable block's handle is a token that
// GlobalLock turns into the address while the block is locked.
#include "win32/types.h"

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_NOCOMPACT 0x0010
#define GMEM_NODISCARD 0x0020
#define GMEM_ZEROINIT 0x0040
#define GMEM_MODIFY 0x0080
#define GMEM_DISCARDABLE 0x0100
#define GMEM_NOT_BANKED 0x1000
#define GMEM_SHARE 0x2000
#define GMEM_DDESHARE 0x2000
#define GMEM_DISCARDED 0x4000
#define GMEM_INVALID_HANDLE 0x8000
#define GMEM_LOCKCOUNT 0x00FF
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

extern "C" {

// NULL on failure (ERROR_NOT_ENOUGH_MEMORY, ERROR_INVALID_PARAMETER for unknown flags).
HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
// Resizes a block. A locked moveable block, or a fixed block without GMEM_MOVEABLE
// in uFlags, is resized only where it stands: growing fails rather than moving data
// that a caller still points at. GMEM_ZEROINIT clears the bytes added.
// GMEM_MODIFY with GMEM_MOVEABLE turns a fixed block into a moveable one.
HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags);
// The block's address; a moveable block's lock count goes up by one.
LPVOID GlobalLock(HGLOBAL hMem);
// TRUE while the block stays locked; FALSE with last error NO_ERROR once it is
// unlocked, ERROR_NOT_LOCKED when it was not locked.
BOOL GlobalUnlock(HGLOBAL hMem);
// NULL on success; the handle itself on failure (ERROR_INVALID_HANDLE).
HGLOBAL GlobalFree(HGLOBAL hMem);
// The size asked for; 0 for an invalid handle (ERROR_INVALID_HANDLE).
SIZE_T GlobalSize(HGLOBAL hMem);
// The handle of a block from its address (as GlobalLock returned it).
HGLOBAL GlobalHandle(LPCVOID pMem);
// The lock count in GMEM_LOCKCOUNT; GMEM_INVALID_HANDLE for an unknown handle.
UINT GlobalFlags(HGLOBAL hMem);

}  // extern "C"

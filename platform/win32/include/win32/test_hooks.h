#pragma once
// What tests may make the win32 layer report instead of the machine's state.
#include "win32/types.h"

// From now on every volume reports `bytes` free (to the caller and in all) through
// GetDiskFreeSpaceEx; a negative value reports the real space again.
void Win32SetDiskFreeBytesForTest(LONGLONG bytes);

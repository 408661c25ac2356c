#pragma once
// The extract job: copies disc sectors into a file, optionally from the first
// MPEG pack with a system header on.
#include "burn_state.h"

namespace discburn {

int StartExtractJob(BurnEngine& engine, MmcDrive& drive, const char* outPath, DWORD startLba, DWORD blocks,
                    int mpegOnly, BurnDoneCallback callback, void* user);

}  // namespace discburn

#pragma once
// Burn start and the burn thread.
#include "burn_state.h"

namespace discburn {

int StartBurnJob(BurnEngine& engine, MmcDrive& drive, const char* path, BurnDoneCallback callback, void* user,
                 int deleteChunks, int streaming, HWND notify);

// Polls of the closing and formatting phases (each bounded); FALSE when the
// drive stayed not ready or refused the poll for another reason.
bool PauseWait(MmcDrive& drive);
bool FinalWait(MmcDrive& drive);
bool ReadyWait(MmcDrive& drive);
// Writes zeros over blocks 0 to 4095; FALSE at the first refused write.
bool WriteZeroBlocks(MmcDrive& drive);
// Joins a finished job thread handle (bounded) and closes it.
void ReapThread(HANDLE& thread);

}  // namespace discburn

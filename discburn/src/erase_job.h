#pragma once
// The erase job: formatting or blanking by disc type, on its own thread.
#include "burn_state.h"

namespace discburn {

int StartEraseJob(MmcDrive& drive, int quick, BurnDoneCallback callback, void* user);

}  // namespace discburn

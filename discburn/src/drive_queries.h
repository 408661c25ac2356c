#pragma once
// What the drive and its medium are: capabilities and speeds, disc type and
// status, sessions, capacity, recorded and free blocks.
#include "burn_state.h"

namespace discburn {

int RefreshCapabilities(MmcDrive& drive);
BYTE QueryDiscType(MmcDrive& drive);
BYTE DiscStatus(MmcDrive& drive);
int IsErasable(MmcDrive& drive);
BYTE ClosedSessionCount(MmcDrive& drive);
DWORD ReadFormatCapacity(MmcDrive& drive);
DWORD ReadIsoVolumeSize(MmcDrive& drive);
DWORD FreeDiscBlocks(MmcDrive& drive);
DWORD RecordedDiscBlocks(MmcDrive& drive);

}  // namespace discburn

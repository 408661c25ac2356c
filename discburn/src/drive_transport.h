#pragma once
// One command to the selected drive and back, and the drive table.
#include "burn_state.h"

namespace discburn {

BYTE SendCommand(MmcDrive& drive, ScsiRequest& request);
BYTE SendPassThrough(MmcDrive& drive, ScsiRequest& request, int retry);
int EnumerateDrives(MmcDrive& drive);
// The enumeration of systems without the pass-through interface: through the
// ASPI layer, which here is the same transport. Only drives that answer
// INQUIRY as CD/DVD devices are listed.
int EnumerateDrivesAspi(MmcDrive& drive);
int SelectDrive(MmcDrive& drive, int row);
int IsNtPlatform();

}  // namespace discburn

#pragma once
// Device change broadcasts (WM_DEVICECHANGE): a disc put into or taken out of an
// optical drive. Drives have no letters here: bit n of dbcv_unitmask stands for
// the n-th optical drive, /dev/srN, so drive "A" + n is /dev/srN.
#include "user/winuser.h"

#define DBT_DEVNODES_CHANGED 0x0007
#define DBT_DEVICEARRIVAL 0x8000
#define DBT_DEVICEQUERYREMOVE 0x8001
#define DBT_DEVICEREMOVEPENDING 0x8003
#define DBT_DEVICEREMOVECOMPLETE 0x8004
#define DBT_DEVTYP_OEM 0x00000000
#define DBT_DEVTYP_VOLUME 0x00000002
#define DBT_DEVTYP_PORT 0x00000003
#define DBT_DEVTYP_DEVICEINTERFACE 0x00000005
#define DBTF_MEDIA 0x0001
#define DBTF_NET 0x0002

typedef struct _DEV_BROADCAST_HDR {
    DWORD dbch_size;
    DWORD dbch_devicetype;
    DWORD dbch_reserved;
} DEV_BROADCAST_HDR, *PDEV_BROADCAST_HDR;

typedef struct _DEV_BROADCAST_VOLUME {
    DWORD dbcv_size;
    DWORD dbcv_devicetype;
    DWORD dbcv_reserved;
    DWORD dbcv_unitmask;
    WORD dbcv_flags;
} DEV_BROADCAST_VOLUME, *PDEV_BROADCAST_VOLUME;

// Sends every top-level window of the process WM_DEVICECHANGE with `event`
// (DBT_DEVICEARRIVAL or DBT_DEVICEREMOVECOMPLETE) and a volume record of these
// drives and flags; each window has five seconds to answer. The layer's own
// watcher calls it when a drive's medium comes or goes (it looks at the optical
// drives every two seconds while the process has its window system); a simulated
// drive calls it when its medium changes. Returns the number of windows told.
int UserBroadcastVolumeChange(UINT event, DWORD unitMask, WORD flags);

#pragma once
// The codes every disc-writing library of the suite answers with: disc types from
// the drive's current MMC profile, drive capabilities, error codes beside the packed
// sense, the completion callback and the burn notification message.
#include "win32/types.h"

// Completion of a burn, erase or extract: failed is 1 for failure, 0 for success.
typedef void(__stdcall* BurnDoneCallback)(int failed, void* user);

// Posted to the window given to StartBurnUDF when writing has ended (wParam 5).
#define WM_BURN_NOTIFY 1038
#define BURN_NOTIFY_WRITE_END 5

// Disc types (GetDiscType), from the drive's current MMC profile.
enum DiscType : unsigned char {
    DISC_UNKNOWN = 0,
    DISC_CD_ROM = 1,
    DISC_CD_R = 2,
    DISC_CD_RW = 3,
    DISC_DVD_ROM = 4,
    DISC_DVD_R = 5,
    DISC_DVD_RAM = 6,
    DISC_DVD_RW_RESTRICTED = 8,
    DISC_DVD_RW_SEQUENTIAL = 9,
    DISC_DVD_PLUS_RW = 10,
    DISC_DVD_PLUS_R = 11,
    DISC_DDCD_ROM = 12,
    DISC_DDCD_R = 13,
    DISC_DDCD_RW = 14,
    DISC_DVD_PLUS_R_DL = 16,
    DISC_DVD_R_DL_SEQUENTIAL = 17,
    DISC_DVD_R_DL_JUMP = 18,
};

// Drive capabilities (SupportDisc).
enum DriveCapability : unsigned char {
    CAP_READ_CD_R = 1,
    CAP_READ_CD_RW = 2,
    CAP_READ_DVD_RAM = 3,
    CAP_READ_DVD_R = 4,
    CAP_READ_DVD_RW = 5,
    CAP_READ_DVD_PLUS_R = 6,
    CAP_READ_DVD_PLUS_RW = 7,
    CAP_READ_DVD_ROM = 8,
    CAP_READ_DUAL_LAYER = 9,
    CAP_READ_DVD_PLUS_R_DL = 10,
    CAP_WRITE_CD_R = 11,
    CAP_WRITE_CD_RW = 12,
    CAP_WRITE_DVD_RAM = 13,
    CAP_WRITE_DVD_R = 14,
    CAP_WRITE_DVD_RW = 15,
    CAP_WRITE_DVD_PLUS_R = 16,
    CAP_WRITE_DVD_PLUS_RW = 17,
    CAP_WRITE_DUAL_LAYER = 18,
    CAP_WRITE_DVD_PLUS_R_DL = 19,
};

// GetErrorCode values other than a packed sense (key << 16 | ASC << 8 | ASCQ).
#define BURN_ERROR_NONE 0
#define BURN_ERROR_IMAGE_NOT_OPENED 2
#define BURN_ERROR_EXTRACT_FILE 3
#define BURN_ERROR_STOPPED 4
// A failed command that carried no sense: the drive stayed busy, or the
// command never reached it (the device went away).
#define BURN_ERROR_DRIVE_BUSY 5
#define BURN_ERROR_DRIVE_LOST 6

// The sense of a failed command packed as GetErrorCode reports it.
inline DWORD PackSense(BYTE key, BYTE asc, BYTE ascq) {
    return (static_cast<DWORD>(key) << 16) | (static_cast<DWORD>(asc) << 8) | ascq;
}

// The DiscType of an MMC profile; DISC_UNKNOWN for profiles no code names.
inline BYTE DiscTypeOfProfile(WORD profile) {
    struct ProfileType {
        WORD profile;
        BYTE type;
    };
    constexpr ProfileType kProfiles[] = {
        {0x0008, DISC_CD_ROM},
        {0x0009, DISC_CD_R},
        {0x000A, DISC_CD_RW},
        {0x0010, DISC_DVD_ROM},
        {0x0011, DISC_DVD_R},
        {0x0012, DISC_DVD_RAM},
        {0x0013, DISC_DVD_RW_RESTRICTED},
        {0x0014, DISC_DVD_RW_SEQUENTIAL},
        {0x001A, DISC_DVD_PLUS_RW},
        {0x001B, DISC_DVD_PLUS_R},
        {0x0020, DISC_DDCD_ROM},
        {0x0021, DISC_DDCD_R},
        {0x0022, DISC_DDCD_RW},
        {0x002B, DISC_DVD_PLUS_R_DL},
        {0x0015, DISC_DVD_R_DL_SEQUENTIAL},
        {0x0016, DISC_DVD_R_DL_JUMP},
    };
    for (const auto& p : kProfiles)
        if (p.profile == profile) return p.type;
    return DISC_UNKNOWN;
}

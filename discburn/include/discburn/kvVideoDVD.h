#pragma once
// kvVideoDVD: finds CD/DVD drives, checks and erases discs, burns a DVD-Video
// UDF image (also while the image is still being written) and reads sectors
// back, with MMC commands of its own. All instances in a process share one
// selected drive and one job.
#include "win32/types.h"

#ifndef __stdcall
#define __stdcall
#endif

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

class CKVVideoDVD {
public:
    CKVVideoDVD& operator=(const CKVVideoDVD& other);

    int Initialize(void);
    int Uninitialize(void);

    void SetBurnMode(unsigned char mode);
    unsigned char GetBurnMode(void);

    unsigned char GetDriveCount(void);
    char* GetDriveName(unsigned char index);
    int ChooseDrive(unsigned char index);
    char* GetFirmwareVersion(unsigned char row);
    int SupportDisc(unsigned char capability);
    int IsDVDWriter(void);

    int TestUnitReady(void);
    int LoadMedium(void);
    int UnloadMedium(void);
    int LockMedium(void);
    int UnlockMedium(void);

    unsigned char GetDiscType(void);
    unsigned char GetDiscStatus(void);
    int IsErasable(void);
    unsigned long GetTotalDiscBlock(void);
    unsigned long GetFreeDiscBlock(void);

    unsigned short GetCurWriteSpeed(void);
    unsigned short GetCurReadSpeed(void);
    unsigned short GetWriteSpeedCount(void);
    unsigned short GetWriteSpeed(unsigned char index);
    void SetWriteSpeed(unsigned short kBps);
    int GetTestWrite(void);
    void SetTestWrite(int test);

    int StartBurnUDF(char* path, BurnDoneCallback callback, void* user, int deleteChunks, int streaming,
                     HWND notifyWindow);
    int StartBurnUDFW(WCHAR* path, BurnDoneCallback callback, void* user, int deleteChunks, int streaming,
                      HWND notifyWindow);
    void EndCreateSource(void);
    void StopBurn(void);
    void StopExtract(void);
    int TestBurnEnd(void);
    int TestBurnSuccess(void);
    unsigned long GetBlocksToWrite(void);
    unsigned long GetBlocksWritten(void);
    unsigned long GetCacheSize(void);
    unsigned long GetCachePosition(void);
    unsigned long GetDeviceBufferSize(void);
    unsigned long GetDeviceBufferPosition(void);
    unsigned long GetErrorCode(void);

    int StartErase(int quick, BurnDoneCallback callback, void* user);
    int TestEraseEnd(void);
    int TestEraseSuccess(void);

    int StartExtract(char* outPath, unsigned long startLba, unsigned long sectors, int mpegOnly,
                     BurnDoneCallback callback, void* user);

private:
    // Which drives the drive list shows (0 DVD writers ... 4 DVD-R/RW/+R/+RW writers).
    unsigned char BurnMode = 0;
};

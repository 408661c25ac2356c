#pragma once
// kvVideoDVD: finds CD/DVD drives, checks and erases discs, burns a DVD-Video
// UDF image (also while the image is still being written) and reads sectors
// back, with MMC commands of its own. All instances in a process share one
// selected drive and one job.
#include "win32/types.h"

#include "scsi/burn_codes.h"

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

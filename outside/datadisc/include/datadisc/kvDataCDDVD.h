#pragma once
// kvDataCDDVD: burns files as a data disc (ISO 9660 with Joliet and Rock Ridge names)
// on a CD or DVD writer. LoadSession takes over the files of an appendable disc, whose
// new session then lists old and new files; overwritable media get the image at block
// 0. StartBurnData builds the image on a thread of the library while it is written; the
// callback comes once at the end (1 failure, 0 success). Disc types, capabilities and
// the callback are those of the disc library (scsi/burn_codes.h).
#include "scsi/burn_codes.h"

class CKVDataCDDVD {
public:
    CKVDataCDDVD();
    ~CKVDataCDDVD();
    CKVDataCDDVD(const CKVDataCDDVD&) = delete;
    CKVDataCDDVD& operator=(const CKVDataCDDVD&) = delete;

    int Initialize(void);
    int Uninitialize(void);
    // 1: CD writers; 0: DVD writers.
    void SetBurnMode(unsigned char mode);

    unsigned char GetDriveCount(void);
    char* GetDriveName(unsigned char index);
    int ChooseDrive(unsigned char index);

    int TestUnitReady(void);
    int LoadMedium(void);
    int UnloadMedium(void);
    unsigned char GetDiscType(void);
    int SupportDisc(unsigned char capability);
    int IsErasable(void);
    unsigned long GetFreeDiscBlock(void);

    // Empties the file list and forgets a loaded session.
    void Free(void);
    // The next burn keeps the files of the disc's last session; the block where that
    // session starts, or 0 when the disc holds none.
    unsigned long LoadSession(void);
    void SetDiscLabel(char* label);
    // 1: the disc is closed after the burn; 0: another session may follow.
    void SetFinalizeDisc(int finalize);
    // One file into a folder of the disc ("\" the root, "\a\b" below it) under its long
    // name; the 8.3 name is made from the long one the same way.
    int AddFile(char* discFolder, char* sourcePath, char* longName, char* shortName);
    // The file list is complete: the number of files.
    unsigned long Ready(void);
    int StartBurnData(BurnDoneCallback callback, void* user);
    unsigned long GetBlocksToWrite(void);
    unsigned long GetBlocksWritten(void);
    // The last job's error (2 the image could not be made, else the packed sense of the
    // failed command or of a medium too small), cleared by reading it.
    unsigned long GetErrorCode(void);
    int StartErase(int quick, BurnDoneCallback callback, void* user);

private:
    struct State;
    State* m_state;
};

#pragma once
// kvAudioCD: burns media files as an audio CD on a CD writer. Tracks are queued with
// AddAudio and burned in that order by StartBurn on a thread of the library, which
// decodes each file to CD audio and writes session-at-once where the writer can, else
// track-at-once; the callback comes once at the end (1 failure, 0 success). Counters
// are in sectors. Disc types, capabilities and the callback are those of the disc
// library (scsi/burn_codes.h).
#include "scsi/burn_codes.h"

class CKVAudioCD {
public:
    CKVAudioCD();
    ~CKVAudioCD();
    CKVAudioCD(const CKVAudioCD&) = delete;
    CKVAudioCD& operator=(const CKVAudioCD&) = delete;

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

    // Non-zero for a regular file whose audio decodes.
    int GetValid(char* path);
    // Empties the track list.
    int Free(void);
    // 1: the disc is closed after the burn; 0: another session may follow.
    void SetFinalizeDisc(int finalize);
    // Queues a track, preceded by `gap` sectors of silence (at least the 150 of the
    // first track's pregap); the second argument is not used.
    int AddAudio(char* path, int reserved, unsigned short gap);
    int StartBurn(BurnDoneCallback callback, void* user);
    unsigned long GetBlocksToWrite(void);
    unsigned long GetBlocksWritten(void);
    // The last job's error (2 a track that does not decode, else the packed sense of the
    // failed command), cleared by reading it.
    unsigned long GetErrorCode(void);
    // A minimal blank of the rewritable disc, in the background.
    int StartErase(int quick, BurnDoneCallback callback, void* user);

private:
    struct State;
    State* m_state;
};

#pragma once
// What the record-and-burn page asks of the world: the capture engine, the disc burner,
// the three outside libraries, the clock, the disk and its timers. The program uses the
// real ones (DefaultRecordBurnServices); tests put their own in.
#include <functional>
#include <memory>

#include "discburn/kvVideoDVD.h"
#include "mfc/afx.h"
#include "win32/systime.h"

// The capture engine as the page uses it.
class IRecordEngine {
public:
    virtual ~IRecordEngine() = default;
    virtual BOOL IsGraphBuilt() = 0;
    virtual BOOL IsCapturing() = 0;
    virtual BOOL IsSignalLocked() = 0;
    virtual void SetVideoWindow(HWND window) = 0;
    virtual BOOL StartDvdMpeg(int resolutionIndex, BOOL pal, int quality, int videoBitRate, int maxFileSizeMB,
                              const char* path, BOOL longDvd, BOOL recordAndBurn) = 0;
    virtual BOOL StopMpeg() = 0;
    virtual BOOL Stop(BOOL withLogoChain) = 0;
    virtual BOOL StartPreview() = 0;
    virtual BOOL StopGraph() = 0;
};

// The disc burner as the page uses it.
class IRecordBurner {
public:
    virtual ~IRecordBurner() = default;
    virtual unsigned short GetCurWriteSpeed() = 0;
    virtual int StartBurnUDF(char* path, int deleteChunks, int streaming, HWND notifyWindow) = 0;
    virtual void EndCreateSource() = 0;
    virtual int TestBurnEnd() = 0;
    virtual unsigned long GetBlocksWritten() = 0;
    virtual int TestBurnSuccess() = 0;
    virtual unsigned long GetErrorCode() = 0;
    virtual int UnloadMedium() = 0;
    virtual void StopBurn() = 0;
};

// The outside multiplexer, authoring and disc image libraries.
struct DiscLibraries {
    int (*mux)(const char* output, const char* video, const char* audio, int, int, int, HWND, int);
    void (*muxEndCreateSource)();
    unsigned long long (*muxPosition)();
    void (*muxStop)();
    int (*author)(const char* document, HWND, int, int);
    void (*authorEndCreateSource)();
    void (*authorStop)();
    int (*udf)(const char* sources, const char* image, const char* label, HWND, int pieceMiB);
    void (*udfStop)();
};

struct RecordBurnServices {
    std::shared_ptr<IRecordEngine> engine;
    std::shared_ptr<IRecordBurner> burner;
    DiscLibraries libraries{};
    // Milliseconds of a monotonic clock.
    std::function<DWORD()> ticks;
    std::function<void(SYSTEMTIME*)> localTime;
    // Free bytes of the volume that holds the folder; FALSE when unknown.
    std::function<BOOL(const char* folder, ULONGLONG* freeBytes)> freeSpace;
    // Timers kept by the page and ticked by the caller (CRecordBurnPage::Tick) instead of
    // the window's.
    BOOL manualTimers = FALSE;
};

// The program's capture engine, g_burner, the linked libraries, the real clock and disk.
RecordBurnServices DefaultRecordBurnServices();
// The adapters over the program's capture engine and g_burner.
std::shared_ptr<IRecordEngine> ProgramRecordEngine();
std::shared_ptr<IRecordBurner> ProgramRecordBurner();
DiscLibraries LinkedDiscLibraries();

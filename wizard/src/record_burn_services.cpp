// The record page's world as the program has it: its engine, burner, libraries, clock and disk.
#include "wizard/record_burn_services.h"

#include "author/kvdvdauthor.h"
#include "mux/kvmpgmux.h"
#include "udf/kvUDF.h"
#include "ui/system_helpers.h"
#include "wizard/wizard_globals.h"

namespace {

// Connects the record page's interfaces to the program's own capture engine, burner, disc
// libraries, clock and disk. DefaultRecordBurnServices gathers these into one RecordBurnServices,
// which the page takes in its constructor and uses for its outside calls. The adapter classes hold
// no state and forward to g_captureEngine and g_burner, so separate instances still act on the
// same engine and burner.
class ProgramEngine : public IRecordEngine {
public:
    BOOL IsGraphBuilt() override { return g_captureEngine.m_graphBuilt; }
    BOOL IsCapturing() override { return g_captureEngine.m_capturing; }
    BOOL IsSignalLocked() override { return g_captureEngine.IsSignalLocked(); }
    void SetVideoWindow(HWND window) override { g_captureEngine.SetVideoWindow(window); }
    BOOL StartDvdMpeg(int resolutionIndex, BOOL pal, int quality, int videoBitRate, int maxFileSizeMB, const char* path,
                      BOOL longDvd, BOOL recordAndBurn) override {
        return g_captureEngine.StartDvdMpeg(resolutionIndex, pal, quality, videoBitRate, maxFileSizeMB, path, longDvd,
                                            recordAndBurn);
    }
    BOOL StopMpeg() override { return g_captureEngine.StopMpeg(); }
    BOOL Stop(BOOL withLogoChain) override { return g_captureEngine.Stop(withLogoChain); }
    BOOL StartPreview() override { return g_captureEngine.StartPreview(); }
    BOOL StopGraph() override { return g_captureEngine.StopGraph(); }
};

class ProgramBurner : public IRecordBurner {
public:
    unsigned short GetCurWriteSpeed() override { return g_burner.GetCurWriteSpeed(); }
    int StartBurnUDF(char* path, int deleteChunks, int streaming, HWND notifyWindow) override {
        // The interface leaves out the burner's second and third arguments, which are passed as
        // null here.
        return g_burner.StartBurnUDF(path, nullptr, nullptr, deleteChunks, streaming, notifyWindow);
    }
    void EndCreateSource() override { g_burner.EndCreateSource(); }
    int TestBurnEnd() override { return g_burner.TestBurnEnd(); }
    unsigned long GetBlocksWritten() override { return g_burner.GetBlocksWritten(); }
    int TestBurnSuccess() override { return g_burner.TestBurnSuccess(); }
    unsigned long GetErrorCode() override { return g_burner.GetErrorCode(); }
    int UnloadMedium() override { return g_burner.UnloadMedium(); }
    void StopBurn() override { g_burner.StopBurn(); }
};

BOOL DiskFreeBytes(const char* folder, ULONGLONG* freeBytes) {
    ULONGLONG bytes = GetDiskFreeBytes(folder);
    // All bits set is the failure value. The caller's variable is then left untouched, so it must
    // not be read after FALSE unless it was set beforehand.
    if (bytes == ~0ULL) return FALSE;
    *freeBytes = bytes;
    return TRUE;
}

}  // namespace

// Each call makes a new adapter, and the shared pointer owns only that, not the global engine
// behind it.
std::shared_ptr<IRecordEngine> ProgramRecordEngine() { return std::make_shared<ProgramEngine>(); }
std::shared_ptr<IRecordBurner> ProgramRecordBurner() { return std::make_shared<ProgramBurner>(); }

DiscLibraries LinkedDiscLibraries() {
    // Filled by position, so the order has to match the members of DiscLibraries: the muxer's four
    // entries, the author's three, then the two for the image.
    return DiscLibraries{&kvmpgmux,    &kvmpgmux_EndCreateSource,    &kvmpgmux_GetPos_DirectBurn, &kvmpgmux_Stop,
                         &kvdvdauthor, &kvdvdauthor_EndCreateSource, &kvdvdauthor_Stop,           &kvUDF,
                         &kvUDF_Stop};
}

RecordBurnServices DefaultRecordBurnServices() {
    RecordBurnServices s;
    s.engine = ProgramRecordEngine();
    s.burner = ProgramRecordBurner();
    s.libraries = LinkedDiscLibraries();
    // Milliseconds in 32 bits that wrap after about 49.7 days, so durations are taken by
    // subtracting two readings.
    s.ticks = [] { return GetTickCount(); };
    s.localTime = [](SYSTEMTIME* t) { GetLocalTime(t); };
    // Reports failure through its return value, which the page's space checks turn into -1 or zero
    // free bytes.
    s.freeSpace = &DiskFreeBytes;
    return s;
}

#pragma once
// Processor identification (CPUID) and clock measurement, and the rating that picks
// the default DVD resolution.
#include "win32/windows.h"

enum CpuVendor {
    CPU_VENDOR_AMD = 0,
    CPU_VENDOR_INTEL = 1,
    CPU_VENDOR_NSC = 2,
    CPU_VENDOR_UMC = 3,
    CPU_VENDOR_CYRIX = 4,
    CPU_VENDOR_NEXGEN = 5,
    CPU_VENDOR_IDT = 6,
    CPU_VENDOR_RISE = 7,
    CPU_VENDOR_TRANSMETA = 8,
    CPU_VENDOR_UNKNOWN = 9,
};

// Feature masks for CCpuInfo::HasFeature; a mask may combine several.
enum CpuFeatureMask : int {
    CPU_FEATURE_MMX = 0x1,
    CPU_FEATURE_MMX_EXT = 0x2,
    CPU_FEATURE_SSE = 0x4,
    CPU_FEATURE_SSE2 = 0x8,
    CPU_FEATURE_3DNOW = 0x10,
    CPU_FEATURE_3DNOW_EXT = 0x20,
    CPU_FEATURE_IA64 = 0x40,
    CPU_FEATURE_MP = 0x80,
    CPU_FEATURE_SERIAL = 0x200,
    CPU_FEATURE_APIC = 0x400,
    CPU_FEATURE_SSE_FP = 0x800,
    CPU_FEATURE_SSE_MMX = 0x1000,
    CPU_FEATURE_CMOV = 0x2000,
    CPU_FEATURE_MTRR = 0x4000,
    CPU_FEATURE_L1_CACHE = 0x8000,
    CPU_FEATURE_L2_CACHE = 0x10000,
    CPU_FEATURE_L3_CACHE = 0x20000,
    CPU_FEATURE_ACPI = 0x40000,
    CPU_FEATURE_THERMAL = 0x80000,
    CPU_FEATURE_TEMP_DIODE = 0x100000,
    CPU_FEATURE_FID = 0x200000,
    CPU_FEATURE_VID = 0x400000,
    CPU_FEATURE_SSE3 = 0x1000000,
};

struct CpuClock {
    int mhz;
};

// The raw answers of one CPUID leaf.
struct CpuidRegs {
    DWORD eax, ebx, ecx, edx;
};

class CCpuInfo {
public:
    CCpuInfo();
    ~CCpuInfo();
    CCpuInfo(const CCpuInfo&) = delete;
    CCpuInfo& operator=(const CCpuInfo&) = delete;

    const char* GetVendorString() const { return vendor; }
    const char* GetVendorName() const;
    const char* GetFamily() const { return m_familyText; }
    const char* GetModel() const { return m_modelText; }
    const char* GetStepping() const { return m_steppingText; }
    const char* GetType() const { return m_typeText; }
    int GetMhz() const { return clock ? clock->mhz : -1; }
    const char* GetBrand() const { return brand; }
    const char* GetSerial() const { return serial; }
    int GetLogicalCount() const { return logicalCount; }
    int GetApicId() const { return apicId; }
    int GetCacheSize(int levelMask) const;
    BOOL HasFeature(int mask) const;

    int vendorCode = CPU_VENDOR_UNKNOWN;
    BYTE hasFpu = 0, hasTsc = 0, hasMmx = 0, hasSse = 0, hasSseFp = 0, hasSse2 = 0, hasSse3 = 0, hasIa64 = 0,
         hasApic = 0, hasCmov = 0, hasMtrr = 0, hasAcpi = 0, hasSerial = 0, hasThermal = 0;
    int l1CacheKB = -1, l2CacheKB = -1, l3CacheKB = -1;
    BYTE has3DNow = 0, has3DNowExt = 0, hasMp = 0, hasMmxExt = 0, hasSseMmx = 0;
    BYTE hasHtt = 0;
    int logicalCount = 1;
    int apicId = 0;
    BYTE hasVid = 0, hasFid = 0, hasTempDiode = 0;
    CpuClock* clock = nullptr;
    int type = 0, family = 0, model = 0, stepping = 0, extFamily = 0, extModel = 0;
    char brand[49] = {};
    char vendor[13] = {};
    char serial[30] = {};

    // Identification from recorded CPUID answers (no instruction executed, no clock measured):
    // `leaf` answers a standard or extended leaf number; returning false means "not available".
    using CpuidFn = bool (*)(DWORD leaf, CpuidRegs* out, void* context);
    void Identify(CpuidFn cpuid, void* context);

private:
    void ResetIdentity();
    bool ExtendedLeavesAllowed(DWORD maxExtended) const;
    void ReadIntelCaches(CpuidFn cpuid, void* context);
    void FormatNumbers();

    char m_familyText[32] = {};
    char m_modelText[32] = {};
    char m_steppingText[32] = {};
    char m_typeText[32] = {};
};

int MeasureCpuMhz(int milliseconds);
int MeasureMaxMhz(int milliseconds);
int MeasureAverageMhz(int milliseconds);
int MeasureMaxMhz();
int MeasureAverageMhz();

BOOL IsIntel(CCpuInfo& info);
BOOL IsAmd(CCpuInfo& info);
BOOL IsPentiumM(CCpuInfo& info);
BOOL HasSse(CCpuInfo& info);
BOOL HasSse2(CCpuInfo& info);
BOOL HasSse3(CCpuInfo& info);

// 0, 1 or 2: the default DVD resolution index this processor can encode in real time.
int GetCpuClass();
// The rating for an identified processor at a measured clock (-1 when unknown).
int CpuClassFor(CCpuInfo& info, int mhz);
int PrintCpuInfo();

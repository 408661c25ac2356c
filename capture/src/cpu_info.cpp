// Processor identification (CPUID) and clock measurement, and the rating that picks the default DVD resolution.
#include "capture/cpu_info.h"

#include <cstdio>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
// Decodes CPUID registers into the fields of CCpuInfo, times the time-stamp counter against the
// performance counter, and combines both into a class from 0 to 2. Identify takes the CPUID reader
// as a function and context, so the decoding does not depend on the real instruction; the
// constructor passes HardwareCpuid. Order matters inside it: vendor, family and model must be
// known before extended leaves are tried, since ExtendedLeavesAllowed judges by them. On other
// architectures no leaf is read and the clock measurement yields 0. GetCpuClass runs the whole
// path from identification through timing to the class.
#define LUMETRA_HAVE_CPUID 1
#else
#define LUMETRA_HAVE_CPUID 0
#endif

namespace {

struct VendorRow {
    const char* id;
    int code;
};

// The ids are compared as whole 12-character strings, so the trailing space in "UMC UMC UMC " is
// part of the match.
constexpr VendorRow kVendors[] = {
    {"AuthenticAMD", CPU_VENDOR_AMD},       {"AMD ISBETTER", CPU_VENDOR_AMD},       {"GenuineIntel", CPU_VENDOR_INTEL},
    {"Geode By NSC", CPU_VENDOR_NSC},       {"UMC UMC UMC ", CPU_VENDOR_UMC},       {"CyrixInstead", CPU_VENDOR_CYRIX},
    {"NexGenDriven", CPU_VENDOR_NEXGEN},    {"CentaurHauls", CPU_VENDOR_IDT},       {"RiseRiseRise", CPU_VENDOR_RISE},
    {"GenuineTMx86", CPU_VENDOR_TRANSMETA}, {"TransmetaCPU", CPU_VENDOR_TRANSMETA},
};

// Indexed directly by vendorCode, so the order must follow the CPU_VENDOR_ values, with the
// unknown name at CPU_VENDOR_UNKNOWN.
constexpr const char* kVendorNames[] = {
    "Advanced Micro Devices",
    "Intel Corporation",
    "National Semiconductor",
    "United Microelectronics Corp.",
    "Cyrix Corp., VIA Inc.",
    "NexGen Inc., Advanced Micro Devices",
    "IDT\\Centaur, Via Inc.",
    "Rise",
    "Transmeta",
    "Unknown Manufacturer",
};

// Intel's cache descriptors (CPUID leaf 2): what each byte says, in KB.
enum class DescriptorKind { None, L1Code, L1Data, Trace, L2, L3 };
struct Descriptor {
    BYTE id;
    DescriptorKind kind;
    int kb;
};

// The rows of kind None are needed even though they carry no size: ReadIntelCaches gives up at a
// byte that is missing from this table, so removing one would lose the cache sizes of processors
// that report it.
constexpr Descriptor kDescriptors[] = {
    // TLBs, prefetching and "no cache" markers: recognised, nothing kept.
    {0x01, DescriptorKind::None, 0},    {0x02, DescriptorKind::None, 0},    {0x03, DescriptorKind::None, 0},
    {0x04, DescriptorKind::None, 0},    {0x05, DescriptorKind::None, 0},    {0x0B, DescriptorKind::None, 0},
    {0x40, DescriptorKind::None, 0},    {0x4F, DescriptorKind::None, 0},    {0x50, DescriptorKind::None, 0},
    {0x51, DescriptorKind::None, 0},    {0x52, DescriptorKind::None, 0},    {0x55, DescriptorKind::None, 0},
    {0x56, DescriptorKind::None, 0},    {0x57, DescriptorKind::None, 0},    {0x59, DescriptorKind::None, 0},
    {0x5A, DescriptorKind::None, 0},    {0x5B, DescriptorKind::None, 0},    {0x5C, DescriptorKind::None, 0},
    {0x5D, DescriptorKind::None, 0},    {0x61, DescriptorKind::None, 0},    {0x63, DescriptorKind::None, 0},
    {0x6A, DescriptorKind::None, 0},    {0x6B, DescriptorKind::None, 0},    {0x6C, DescriptorKind::None, 0},
    {0x6D, DescriptorKind::None, 0},    {0x76, DescriptorKind::None, 0},    {0xA0, DescriptorKind::None, 0},
    {0xB0, DescriptorKind::None, 0},    {0xB1, DescriptorKind::None, 0},    {0xB2, DescriptorKind::None, 0},
    {0xB3, DescriptorKind::None, 0},    {0xB4, DescriptorKind::None, 0},    {0xB5, DescriptorKind::None, 0},
    {0xB6, DescriptorKind::None, 0},    {0xBA, DescriptorKind::None, 0},    {0xC0, DescriptorKind::None, 0},
    {0xC1, DescriptorKind::None, 0},    {0xC2, DescriptorKind::None, 0},    {0xC3, DescriptorKind::None, 0},
    {0xC4, DescriptorKind::None, 0},    {0xCA, DescriptorKind::None, 0},    {0xF0, DescriptorKind::None, 0},
    {0xF1, DescriptorKind::None, 0},    {0xFF, DescriptorKind::None, 0},    {0x06, DescriptorKind::L1Code, 8},
    {0x08, DescriptorKind::L1Code, 16}, {0x09, DescriptorKind::L1Code, 32}, {0x30, DescriptorKind::L1Code, 32},
    {0x0A, DescriptorKind::L1Data, 8},  {0x0C, DescriptorKind::L1Data, 16}, {0x0D, DescriptorKind::L1Data, 16},
    {0x0E, DescriptorKind::L1Data, 24}, {0x2C, DescriptorKind::L1Data, 32}, {0x60, DescriptorKind::L1Data, 16},
    {0x66, DescriptorKind::L1Data, 8},  {0x67, DescriptorKind::L1Data, 16}, {0x68, DescriptorKind::L1Data, 32},
    {0x70, DescriptorKind::Trace, 12},  {0x71, DescriptorKind::Trace, 16},  {0x72, DescriptorKind::Trace, 32},
    {0x73, DescriptorKind::Trace, 64},  {0x1D, DescriptorKind::L2, 128},    {0x21, DescriptorKind::L2, 256},
    {0x24, DescriptorKind::L2, 1024},   {0x41, DescriptorKind::L2, 128},    {0x42, DescriptorKind::L2, 256},
    {0x43, DescriptorKind::L2, 512},    {0x44, DescriptorKind::L2, 1024},   {0x45, DescriptorKind::L2, 2048},
    {0x48, DescriptorKind::L2, 3072},   {0x49, DescriptorKind::L2, 4096},   {0x4E, DescriptorKind::L2, 6144},
    {0x78, DescriptorKind::L2, 1024},   {0x79, DescriptorKind::L2, 128},    {0x7A, DescriptorKind::L2, 256},
    {0x7B, DescriptorKind::L2, 512},    {0x7C, DescriptorKind::L2, 1024},   {0x7D, DescriptorKind::L2, 2048},
    {0x7F, DescriptorKind::L2, 512},    {0x80, DescriptorKind::L2, 512},    {0x82, DescriptorKind::L2, 256},
    {0x83, DescriptorKind::L2, 512},    {0x84, DescriptorKind::L2, 1024},   {0x85, DescriptorKind::L2, 2048},
    {0x86, DescriptorKind::L2, 512},    {0x87, DescriptorKind::L2, 1024},   {0x22, DescriptorKind::L3, 512},
    {0x23, DescriptorKind::L3, 1024},   {0x25, DescriptorKind::L3, 2048},   {0x29, DescriptorKind::L3, 4096},
    {0x46, DescriptorKind::L3, 4096},   {0x47, DescriptorKind::L3, 8192},   {0x4A, DescriptorKind::L3, 6144},
    {0x4B, DescriptorKind::L3, 8192},   {0x4C, DescriptorKind::L3, 12288},  {0x4D, DescriptorKind::L3, 16384},
    {0xD0, DescriptorKind::L3, 512},    {0xD1, DescriptorKind::L3, 1024},   {0xD2, DescriptorKind::L3, 2048},
    {0xD6, DescriptorKind::L3, 1024},   {0xD7, DescriptorKind::L3, 2048},   {0xD8, DescriptorKind::L3, 4096},
    {0xDC, DescriptorKind::L3, 1536},   {0xDD, DescriptorKind::L3, 3072},   {0xDE, DescriptorKind::L3, 6144},
    {0xE2, DescriptorKind::L3, 2048},   {0xE3, DescriptorKind::L3, 4096},   {0xE4, DescriptorKind::L3, 8192},
    {0xEA, DescriptorKind::L3, 12288},  {0xEB, DescriptorKind::L3, 18432},  {0xEC, DescriptorKind::L3, 24576},
};

const Descriptor* FindDescriptor(BYTE id) {
    for (const Descriptor& d : kDescriptors)
        if (d.id == id) return &d;
    return nullptr;
}

#if LUMETRA_HAVE_CPUID
// The top bit of the leaf selects the basic or the extended range, and each range has its own
// maximum. Leaf 0x80000006 is thus checked against the maximum reported for 0x80000000. A leaf
// beyond the maximum is refused, because the instruction would still return data, just not for
// that leaf. The subleaf is fixed at 0.
bool HardwareCpuid(DWORD leaf, CpuidRegs* out, void*) {
    unsigned base = leaf & 0x80000000u;
    unsigned max = __get_cpuid_max(base, nullptr);
    if (max == 0 || leaf > max) return false;
    unsigned a, b, c, d;
    __cpuid_count(leaf, 0, a, b, c, d);
    *out = {a, b, c, d};
    return true;
}

ULONGLONG ReadTsc() { return __rdtsc(); }

// CPUID is a serialising instruction: earlier instructions must complete before it does, so a
// following ReadTsc is not executed ahead of them. The register values are discarded.
void SerialiseInstructions() {
    unsigned a, b, c, d;
    __cpuid(0, a, b, c, d);
}
#endif

LONGLONG PerfCounter() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

// Busy-waits `milliseconds` on the performance counter.
void BusyWait(int milliseconds) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    // Milliseconds become counter ticks: at 10,000,000 ticks per second, 50 ms is 500,000 ticks.
    // Multiplying before dividing keeps the fraction. With 0 the end is already reached, which
    // leaves just the cost of the calls.
    LONGLONG end = PerfCounter() + frequency.QuadPart * milliseconds / 1000;
    while (PerfCounter() < end) {
    }
}

// Spins instead of sleeping, so the thread keeps running during the interval. The caller owns the
// returned object; ~CCpuInfo deletes it.
CpuClock* MeasureClock() {
#if LUMETRA_HAVE_CPUID
    ULONGLONG start = ReadTsc();
    BusyWait(50);
    ULONGLONG waited = ReadTsc() - start;
    // The same sequence with an empty wait measures the cost of the calls, which is subtracted
    // below.
    start = ReadTsc();
    BusyWait(0);
    ULONGLONG overhead = ReadTsc() - start;
    auto* clock = new CpuClock;
    // Cycles over 50 ms become MHz: 150,000,000 / 50 is 3,000,000 per millisecond, and / 1000
    // gives 3000. The divisor 50 must stay equal to the wait above. The subtraction is signed so
    // that a larger overhead cannot wrap around to a huge value.
    clock->mhz = static_cast<int>((static_cast<LONGLONG>(waited) - static_cast<LONGLONG>(overhead)) / 50 / 1000);
    return clock;
#else
    return nullptr;
#endif
}

}  // namespace

CCpuInfo::CCpuInfo() {
#if LUMETRA_HAVE_CPUID
    Identify(&HardwareCpuid, nullptr);
    // Depends on Identify having set hasTsc, since reading the counter on a processor without one
    // faults. The measurement makes construction take at least 50 ms.
    if (hasTsc) clock = MeasureClock();
#else
    FormatNumbers();
#endif
}

CCpuInfo::~CCpuInfo() { delete clock; }

// Can be called again on the same object, because the reset clears results of an earlier run. If
// leaf 0 fails, the vendor stays unknown and the number texts are still written.
void CCpuInfo::Identify(CpuidFn cpuid, void* context) {
    ResetIdentity();
    CpuidRegs r{};
    if (!cpuid(0, &r, context)) {
        FormatNumbers();
        return;
    }
    // The vendor id is spread over EBX, EDX, ECX in that order, not in register order: "Genu",
    // "ineI", "ntel".
    std::memcpy(vendor, &r.ebx, 4);
    std::memcpy(vendor + 4, &r.edx, 4);
    std::memcpy(vendor + 8, &r.ecx, 4);
    vendor[12] = '\0';
    vendorCode = CPU_VENDOR_UNKNOWN;
    for (const VendorRow& v : kVendors)
        if (std::strcmp(vendor, v.id) == 0) vendorCode = v.code;
    const bool intel = vendorCode == CPU_VENDOR_INTEL;

    if (cpuid(1, &r, context)) {
        // Example: EAX 0x000306A9 gives stepping 9, model 10, family 6, type 0, extModel 3 and
        // extFamily 0. The extended parts are stored separately and not added in, so the family
        // and model comparisons in this code work on the four-bit base values.
        stepping = r.eax & 0xF;
        model = (r.eax >> 4) & 0xF;
        family = (r.eax >> 8) & 0xF;
        type = (r.eax >> 12) & 0x3;
        extModel = (r.eax >> 16) & 0xF;
        extFamily = (r.eax >> 20) & 0xFF;
        auto bit = [](DWORD reg, int n) -> BYTE { return (reg >> n) & 1; };
        hasFpu = bit(r.edx, 0);
        hasTsc = bit(r.edx, 4);
        hasMmx = bit(r.edx, 23);
        hasSse = bit(r.edx, 25);
        hasSseFp = bit(r.edx, 25);
        hasSse2 = bit(r.edx, 26);
        hasSse3 = bit(r.ecx, 0);
        hasIa64 = bit(r.edx, 30);
        hasApic = bit(r.edx, 9);
        hasCmov = bit(r.edx, 15);
        hasMtrr = bit(r.edx, 12);
        hasAcpi = bit(r.edx, 22);
        hasSerial = bit(r.edx, 18);
        hasThermal = bit(r.edx, 29);
        if (intel) {
            hasHtt = bit(r.edx, 28);
            // EBX bits 16-23 hold the logical processor count and bits 24-31 the APIC id:
            // 0x01020800 gives 2 and 1. Without the HTT bit the count field is not used and 1 is
            // stored. Other vendors keep the reset values 1 and 0.
            logicalCount = hasHtt ? static_cast<int>((r.ebx >> 16) & 0xFF) : 1;
            if (hasHtt && hasApic) apicId = static_cast<int>(r.ebx >> 24);
        }
    }

    CpuidRegs ext{};
    // Stays 0 when the query fails, which makes every call of the lambda below return false.
    DWORD maxExtended = cpuid(0x80000000u, &ext, context) ? ext.eax : 0;
    // The checks run from left to right and the leaf is read last, so a refused leaf never reaches
    // cpuid and leaves *out unchanged. With a maximum of 0x80000004, leaf 0x80000005 compares 5
    // with 4 and is refused.
    auto extended = [&](DWORD leaf, CpuidRegs* out) {
        return maxExtended != 0 && ExtendedLeavesAllowed(maxExtended) &&
               (leaf & 0x7FFFFFFFu) <= (maxExtended & 0x7FFFFFFFu) && cpuid(leaf, out, context);
    };

    // The top bytes are the L1 data (ECX) and L1 code (EDX) sizes in KB: 0x40 in both gives 64 +
    // 64 = 128.
    if (extended(0x80000005u, &r)) l1CacheKB = static_cast<int>((r.ecx >> 24) + (r.edx >> 24));
    // The upper half of ECX is the L2 size in KB, so 0x02006140 gives 0x0200 = 512.
    if (extended(0x80000006u, &r)) l2CacheKB = static_cast<int>(r.ecx >> 16);
    // Leaf 2 is tried when neither size is positive, either because the extended leaves were
    // refused or because they reported 0. Both are set back to -1 first, so that a failed read
    // means unknown and not a size of 0.
    if (l1CacheKB <= 0 && l2CacheKB <= 0) {
        l1CacheKB = l2CacheKB = -1;
        ReadIntelCaches(cpuid, context);
    }

    CpuidRegs b2{}, b3{};
    // Each leaf supplies 16 characters of the 48, and all three must succeed or the brand stays
    // empty. The copies rely on CpuidRegs holding EAX, EBX, ECX, EDX in that order without gaps.
    if (extended(0x80000002u, &r) && extended(0x80000003u, &b2) && extended(0x80000004u, &b3)) {
        std::memcpy(brand, &r, 16);
        std::memcpy(brand + 16, &b2, 16);
        std::memcpy(brand + 32, &b3, 16);
        brand[48] = '\0';
        if (intel) {
            // Intel pads the brand on the left with spaces. The ranges overlap, hence memmove, and
            // the length includes the terminating zero.
            size_t skip = std::strspn(brand, " ");
            std::memmove(brand, brand + skip, sizeof(brand) - skip);
        }
    }

    // For Intel these flags keep the 0 from the reset, so HasFeature reports FALSE for MMX_EXT,
    // 3DNOW, 3DNOW_EXT, MP and SSE_MMX there.
    if (!intel && extended(0x80000001u, &r)) {
        auto bit = [](DWORD reg, int n) -> BYTE { return (reg >> n) & 1; };
        has3DNow = bit(r.edx, 31);
        has3DNowExt = bit(r.edx, 30);
        hasMp = bit(r.edx, 19);
        hasMmxExt = bit(r.edx, vendorCode == CPU_VENDOR_CYRIX ? 24 : 22);
        hasSseMmx = bit(r.edx, 22);
    }

    if (hasSerial && cpuid(3, &r, context)) {
        BYTE b[12];
        const DWORD regs[3] = {r.ebx, r.ecx, r.edx};
        // Takes the highest byte of each register first, so that the text reads like the register
        // in hex: 0x12345678 in EBX prints as "1234-5678".
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 4; ++j) b[i * 4 + j] = static_cast<BYTE>(regs[i] >> (24 - 8 * j));
        std::snprintf(serial, sizeof(serial), "%.2x%.2x-%.2x%.2x-%.2x%.2x-%.2x%.2x-%.2x%.2x-%.2x%.2x", b[0], b[1], b[2],
                      b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11]);
    }
    // Runs on every way out of Identify, so the texts agree with the numbers.
    FormatNumbers();
}

// Decides by vendor, family and model; the leaf maximum passed in is not used. An Intel family 6
// processor is refused, so it gets no brand string and its caches come from leaf 2. For Cyrix the
// limit is not a single line: family 5 model 4 passes, but family 6 model 4 does not. Vendors
// without a case are allowed, leaving the maximum check in Identify to decide.
bool CCpuInfo::ExtendedLeavesAllowed(DWORD) const {
    switch (vendorCode) {
        case CPU_VENDOR_AMD:
            return family > 5 || (family == 5 && model >= 6);
        case CPU_VENDOR_INTEL:
            return family >= 15;
        case CPU_VENDOR_CYRIX:
            return family > 6 || (family == 5 && model >= 4) || (family == 6 && model >= 5);
        case CPU_VENDOR_IDT:
            return family > 5 || (family == 5 && model >= 8);
        case CPU_VENDOR_TRANSMETA:
            return family >= 5;
        default:
            return true;
    }
}

// Expects the cache fields to hold -1 on entry, because the early returns leave them as they are.
// Sizes are collected in locals and stored at the end, so an unknown descriptor cannot leave a
// half-read result.
void CCpuInfo::ReadIntelCaches(CpuidFn cpuid, void* context) {
    CpuidRegs r{};
    if (!cpuid(2, &r, context)) return;
    // The low byte of EAX says how many times leaf 2 has to be executed. The first pass uses the
    // registers already read; later ones query again. A count of 0 skips the loop and every size
    // ends as -1.
    int passes = static_cast<int>(r.eax & 0xFF);
    int code = -1, data = -1, trace = -1, l2 = -1, l3 = -1;
    for (int pass = 0; pass < passes; ++pass) {
        if (pass > 0 && !cpuid(2, &r, context)) break;
        const DWORD regs[4] = {r.eax, r.ebx, r.ecx, r.edx};
        for (int reg = 0; reg < 4; ++reg) {
            if (regs[reg] & 0x80000000u) continue;  // this register holds no descriptors
            // Byte 0 of EAX is the pass count, not a descriptor, so that register starts at byte
            // 1.
            for (int byte = reg == 0 ? 1 : 0; byte < 4; ++byte) {
                // Example: EDX 0x0C040843 yields 0x43, 0x08, 0x04 and 0x0C, which the table turns
                // into L2 512, L1 code 16, nothing and L1 data 16. If a kind appears twice, the
                // later one replaces the earlier.
                BYTE id = static_cast<BYTE>(regs[reg] >> (8 * byte));
                if (id == 0) continue;
                const Descriptor* d = FindDescriptor(id);
                if (!d) return;  // an unknown descriptor: the sizes stay unknown
                switch (d->kind) {
                    case DescriptorKind::L1Code:
                        code = d->kb;
                        break;
                    case DescriptorKind::L1Data:
                        data = d->kb;
                        break;
                    case DescriptorKind::Trace:
                        trace = d->kb;
                        break;
                    case DescriptorKind::L2:
                        l2 = d->kb;
                        break;
                    case DescriptorKind::L3:
                        l3 = d->kb;
                        break;
                    case DescriptorKind::None:
                        break;
                }
            }
        }
    }
    // Code and data are added when both are known, 16 + 16 = 32; otherwise the one that is known
    // counts. The trace cache stands in only when neither was found, so data 8 with trace 12 gives
    // 8.
    if (code > 0 && data > 0) l1CacheKB = code + data;
    else if (code > 0 || data > 0) l1CacheKB = code > 0 ? code : data;
    else l1CacheKB = trace;
    l2CacheKB = l2;
    l3CacheKB = l3;
}

// A cache size of -1 means unknown, and one logical processor is the default. The clock and the
// number texts are not touched here.
void CCpuInfo::ResetIdentity() {
    vendorCode = CPU_VENDOR_UNKNOWN;
    hasFpu = hasTsc = hasMmx = hasSse = hasSseFp = hasSse2 = hasSse3 = hasIa64 = 0;
    hasApic = hasCmov = hasMtrr = hasAcpi = hasSerial = hasThermal = 0;
    l1CacheKB = l2CacheKB = l3CacheKB = -1;
    has3DNow = has3DNowExt = hasMp = hasMmxExt = hasSseMmx = hasHtt = 0;
    logicalCount = 1;
    apicId = 0;
    hasVid = hasFid = hasTempDiode = 0;
    type = family = model = stepping = extFamily = extModel = 0;
    brand[0] = vendor[0] = serial[0] = '\0';
}

// The texts are copies, so this must run again whenever family, model, stepping or type changes.
void CCpuInfo::FormatNumbers() {
    std::snprintf(m_familyText, sizeof(m_familyText), "%d", family);
    std::snprintf(m_modelText, sizeof(m_modelText), "%d", model);
    std::snprintf(m_steppingText, sizeof(m_steppingText), "%d", stepping);
    std::snprintf(m_typeText, sizeof(m_typeText), "%d", type);
}

const char* CCpuInfo::GetVendorName() const {
    // A code outside the table range is treated as unknown, so the index stays valid.
    int code = vendorCode >= 0 && vendorCode <= CPU_VENDOR_UNKNOWN ? vendorCode : CPU_VENDOR_UNKNOWN;
    return kVendorNames[code];
}

// Despite the parameter's name the value must equal one of the three constants; a combination of
// them falls to the default, -1.
int CCpuInfo::GetCacheSize(int levelMask) const {
    switch (levelMask) {
        case CPU_FEATURE_L1_CACHE:
            return l1CacheKB;
        case CPU_FEATURE_L2_CACHE:
            return l2CacheKB;
        case CPU_FEATURE_L3_CACHE:
            return l3CacheKB;
        default:
            return -1;
    }
}

// One match is enough: a mask of MMX and SSE together is TRUE if either is present, and a mask of
// 0 is FALSE. A cache counts as present when its size is above 0, so an unknown size reads as
// absent.
BOOL CCpuInfo::HasFeature(int mask) const {
    struct Flag {
        int mask;
        bool on;
    };
    const Flag flags[] = {
        {CPU_FEATURE_MMX, hasMmx != 0},         {CPU_FEATURE_MMX_EXT, hasMmxExt != 0},
        {CPU_FEATURE_SSE, hasSse != 0},         {CPU_FEATURE_SSE2, hasSse2 != 0},
        {CPU_FEATURE_3DNOW, has3DNow != 0},     {CPU_FEATURE_3DNOW_EXT, has3DNowExt != 0},
        {CPU_FEATURE_IA64, hasIa64 != 0},       {CPU_FEATURE_MP, hasMp != 0},
        {CPU_FEATURE_SERIAL, hasSerial != 0},   {CPU_FEATURE_APIC, hasApic != 0},
        {CPU_FEATURE_SSE_FP, hasSseFp != 0},    {CPU_FEATURE_SSE_MMX, hasSseMmx != 0},
        {CPU_FEATURE_CMOV, hasCmov != 0},       {CPU_FEATURE_MTRR, hasMtrr != 0},
        {CPU_FEATURE_L1_CACHE, l1CacheKB > 0},  {CPU_FEATURE_L2_CACHE, l2CacheKB > 0},
        {CPU_FEATURE_L3_CACHE, l3CacheKB > 0},  {CPU_FEATURE_ACPI, hasAcpi != 0},
        {CPU_FEATURE_THERMAL, hasThermal != 0}, {CPU_FEATURE_TEMP_DIODE, hasTempDiode != 0},
        {CPU_FEATURE_FID, hasFid != 0},         {CPU_FEATURE_VID, hasVid != 0},
        {CPU_FEATURE_SSE3, hasSse3 != 0},
    };
    for (const Flag& f : flags)
        if ((mask & f.mask) && f.on) return TRUE;
    return FALSE;
}

// Compares the two counters over one sleep. The real elapsed time is taken from the performance
// counter, so a Sleep that overruns does not distort the result. It does require the time-stamp
// counter to keep running while the thread sleeps. Returns 0 when nothing usable was measured.
int MeasureCpuMhz(int milliseconds) {
#if LUMETRA_HAVE_CPUID
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    HANDLE thread = GetCurrentThread();
    int priority = GetThreadPriority(thread);
    // Higher priority makes it less likely that the thread is interrupted between the two counter
    // reads of a pair. The old priority is restored only if it was known and the raise succeeded.
    bool raised = priority != THREAD_PRIORITY_ERROR_RETURN && SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL);

    LONGLONG counterStart = PerfCounter();
    SerialiseInstructions();
    ULONGLONG tscStart = ReadTsc();
    Sleep(static_cast<DWORD>(milliseconds));
    // Reads in the same order as at the start, so the fixed delay between the two counters largely
    // cancels out.
    LONGLONG counterEnd = PerfCounter();
    SerialiseInstructions();
    ULONGLONG tscEnd = ReadTsc();

    if (raised) SetThreadPriority(thread, priority);

    double seconds = static_cast<double>(counterEnd - counterStart) / static_cast<double>(frequency.QuadPart);
    // Written as a negation so that NaN, which 0 / 0 would give, is rejected along with zero and
    // negative times.
    if (!(seconds > 0.0)) return 0;
    // Example: 210,000,000 cycles in 0.07 s are 3,000,000,000 per second, or 3000 MHz.
    double mhz = static_cast<double>(tscEnd - tscStart) / seconds * 1e-6;
    return mhz < 2147483647.0 ? static_cast<int>(mhz) : 0;
#else
    (void)milliseconds;
    return 0;
#endif
}

// Takes the best of five rounds, ignoring readings of 0 or from 9000 up. With 70 ms per round and
// the 10 ms pauses it blocks for about 400 ms. Returns -1 if no round was usable.
int MeasureMaxMhz(int milliseconds) {
    int best = -1;
    for (int i = 0; i < 5; ++i) {
        int mhz = MeasureCpuMhz(milliseconds);
        Sleep(10);
        if (mhz > 0 && mhz < 9000 && mhz > best) best = mhz;
    }
    return best;
}

// Uses the same valid range as MeasureMaxMhz but falls back to 500 instead of -1, so callers get a
// positive number in any case. The division drops the fraction.
int MeasureAverageMhz(int milliseconds) {
    long long sum = 0;
    int count = 0;
    for (int i = 0; i < 5; ++i) {
        int mhz = MeasureCpuMhz(milliseconds);
        if (mhz > 0 && mhz <= 8999) {
            sum += mhz;
            ++count;
        }
    }
    return count ? static_cast<int>(sum / count) : 500;
}

int MeasureMaxMhz() { return MeasureMaxMhz(70); }
int MeasureAverageMhz() { return MeasureAverageMhz(70); }

BOOL IsIntel(CCpuInfo& info) { return std::strcmp(info.GetVendorString(), "GenuineIntel") == 0; }
BOOL IsAmd(CCpuInfo& info) { return std::strcmp(info.GetVendorString(), "AuthenticAMD") == 0; }
BOOL IsPentiumM(CCpuInfo& info) {
    return IsIntel(info) && info.family == 6 &&
           (info.model == 9 || info.model == 13 || info.model == 14 || info.model == 15);
}
BOOL HasSse(CCpuInfo& info) { return info.HasFeature(CPU_FEATURE_SSE); }
BOOL HasSse2(CCpuInfo& info) { return info.HasFeature(CPU_FEATURE_SSE2); }
BOOL HasSse3(CCpuInfo& info) { return info.HasFeature(CPU_FEATURE_SSE3); }

// The first matching rule wins, so the class 2 tests must stay above the class 1 tests. An AMD
// processor with SSE but neither SSE2 nor SSE3 gets 2 at 1800 MHz and 1 at 1799. An Intel one with
// SSE2 but no SSE3, and not matched by IsPentiumM, gets 2 from 2400 and 1 below. Without these
// features the clock decides: 1 from 1400, else 0. A failed measurement of -1 leaves the decision
// to the features.
int CpuClassFor(CCpuInfo& info, int mhz) {
    if (IsPentiumM(info) || HasSse3(info)) return 2;
    if (IsAmd(info) && HasSse2(info)) return 2;
    if (IsAmd(info) && HasSse(info) && mhz >= 1800) return 2;
    if (mhz >= 2400) return 2;
    if (HasSse2(info) || (IsAmd(info) && HasSse(info))) return 1;
    return mhz >= 1400 ? 1 : 0;
}

// Nothing is cached: each call identifies the processor again and repeats the timing rounds, which
// blocks the caller for a few tenths of a second.
int GetCpuClass() {
    CCpuInfo info;
    return CpuClassFor(info, MeasureMaxMhz(70));
}

// Feature lines appear only for features that are present, so a missing line means not detected.
int PrintCpuInfo() {
    CCpuInfo info;
    std::printf("%s\n", info.GetVendorString());
    std::printf("family = %s\n", info.GetFamily());
    std::printf("model = %s\n", info.GetModel());
    std::printf("frequency = %d\n", info.GetMhz());
    if (info.HasFeature(CPU_FEATURE_MMX)) std::printf("mmx\n");
    if (info.HasFeature(CPU_FEATURE_MMX_EXT)) std::printf("mmx+\n");
    if (info.HasFeature(CPU_FEATURE_3DNOW)) std::printf("amd 3dnow\n");
    if (info.HasFeature(CPU_FEATURE_3DNOW_EXT)) std::printf("amd 3dnow +\n");
    if (info.HasFeature(CPU_FEATURE_SSE)) std::printf("sse\n");
    if (info.HasFeature(CPU_FEATURE_SSE2)) std::printf("sse2\n");
    if (info.HasFeature(CPU_FEATURE_SSE3)) std::printf("sse3\n");
    if (IsPentiumM(info)) std::printf("Intel PM\n");
    return 0;
}

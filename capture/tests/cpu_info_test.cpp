/*
 * Checks how a processor is identified from CPUID answers and how that description, with a clock
 * speed, becomes a rating from 0 to 2. A map from leaf number to register values plays the
 * processor, and its static callback goes to Identify together with a pointer to the object that
 * holds the map. Identify fills a CCpuInfo, which the tests read through its getters or pass to
 * CpuClassFor with a clock of their choice. The last test uses the real machine, so it checks
 * little more than ranges.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "capture/cpu_info.h"

namespace {

// A processor described by its CPUID answers.
struct FakeCpu {
    std::map<DWORD, CpuidRegs> leaves;

    // The signature is that of a plain callback, so the object arrives as self, which must point
    // to a FakeCpu. A leaf missing from the map returns false and leaves *out unwritten.
    static bool Answer(DWORD leaf, CpuidRegs* out, void* self) {
        auto& leaves = static_cast<FakeCpu*>(self)->leaves;
        auto it = leaves.find(leaf);
        if (it == leaves.end()) return false;
        *out = it->second;
        return true;
    }
};

// Copies exactly four characters with no terminator. On a little-endian machine the first one
// lands in the lowest byte, as CPUID packs its text.
DWORD Pack(const char* four) {
    DWORD v;
    std::memcpy(&v, four, 4);
    return v;
}

// The registers are in the order eax, ebx, ecx, edx, but CPUID spells the vendor through ebx, edx,
// ecx. That is why characters 8 to 11 come before 4 to 7: GenuineIntel is stored as Genu, ntel,
// ineI. The id must have twelve characters, and the 5 in eax is the highest basic leaf.
CpuidRegs VendorLeaf(const char* id) { return {5, Pack(id), Pack(id + 8), Pack(id + 4)}; }

constexpr DWORD kSse = 1u << 25, kSse2 = 1u << 26, kTsc = 1u << 4, kSerial = 1u << 18;

FakeCpu Cpu(const char* vendor, int family, int model, DWORD edx, DWORD ecx = 0) {
    FakeCpu cpu;
    cpu.leaves[0] = VendorLeaf(vendor);
    // Stepping fills bits 0 to 3, model 4 to 7 and family 8 to 11, so family and model must each
    // stay within 0 to 15. Family 6, model 13 gives 0x6D3.
    cpu.leaves[1] = {static_cast<DWORD>((family << 8) | (model << 4) | 3), 0, ecx, edx | kTsc};
    return cpu;
}

struct RatingCase {
    const char* vendor;
    int family, model;
    DWORD edx, ecx;
    int mhz;
    int expected;
};

// Neighbouring rows that differ in the clock alone bracket a threshold: the Cyrix pair puts its
// step at exactly 1400 MHz, while the Intel family 15 step lies above 2000 and no higher than
// 2400. A clock of -1 stands for no usable measurement.
const RatingCase kRatings[] = {
    {"GenuineIntel", 6, 13, 0, 0, 600, 2},  // Pentium M rates 2 whatever its clock
    {"GenuineIntel", 6, 9, kSse, 0, -1, 2},
    {"GenuineIntel", 15, 2, kSse | kSse2, 0, 2000, 1},
    {"GenuineIntel", 15, 2, kSse | kSse2, 0, 2400, 2},
    {"GenuineIntel", 15, 3, kSse | kSse2, 1, 1000, 2},  // SSE3
    {"AuthenticAMD", 6, 8, kSse, 0, 1800, 2},
    {"AuthenticAMD", 6, 8, kSse, 0, 1500, 1},
    {"AuthenticAMD", 15, 4, kSse | kSse2, 0, 1000, 2},
    {"CyrixInstead", 6, 0, 0, 0, 1399, 0},
    {"CyrixInstead", 6, 0, 0, 0, 1400, 1},
    {"GenuineIntel", 6, 8, kSse, 0, -1, 0},  // every measurement discarded
};

}  // namespace

TEST(CpuRating, FeatureAndClockRules) {
    for (const RatingCase& c : kRatings) {
        SCOPED_TRACE(testing::Message() << c.vendor << " " << c.family << "/" << c.model << " @" << c.mhz);
        FakeCpu fake = Cpu(c.vendor, c.family, c.model, c.edx, c.ecx);
        CCpuInfo described;
        described.Identify(&FakeCpu::Answer, &fake);
        EXPECT_EQ(CpuClassFor(described, c.mhz), c.expected);
    }
}

TEST(CpuIdentify, VendorSignatureAndText) {
    FakeCpu fake = Cpu("AuthenticAMD", 15, 4, kSse | kSse2 | kSerial);
    // Each of ebx, ecx and edx gives two groups of the serial text in lower-case hex, so
    // 0x01020304 becomes 0102-0304. The kSerial bit above announces that the processor has a
    // serial number.
    fake.leaves[3] = {0, 0x01020304, 0x05060708, 0x090A0B0C};
    // Leaf 0x80000000 reports the highest extended leaf. 0x80000006 covers the brand text in
    // leaves 2 to 4 and the cache leaves 5 and 6.
    fake.leaves[0x80000000u] = {0x80000006u, 0, 0, 0};
    fake.leaves[0x80000001u] = {0, 0, 0, (1u << 31) | (1u << 22)};
    // The top bytes of ecx and edx hold the data and code cache sizes in KB, and the expected L1
    // size is their sum, 64 + 64 = 128. In the next leaf the L2 size sits in the upper half of
    // ecx.
    fake.leaves[0x80000005u] = {0, 0, 64u << 24, 64u << 24};
    fake.leaves[0x80000006u] = {0, 0, 512u << 16, 0};
    const char brandText[49] = "AMD Athlon(tm) 64 Processor 3000+               ";
    CpuidRegs brand[3];
    // Three register sets of 16 bytes take the 48 characters without the terminator, so the reader
    // has to supply its own.
    std::memcpy(brand, brandText, 48);
    fake.leaves[0x80000002u] = brand[0];
    fake.leaves[0x80000003u] = brand[1];
    fake.leaves[0x80000004u] = brand[2];

    CCpuInfo info;
    info.Identify(&FakeCpu::Answer, &fake);
    EXPECT_STREQ(info.GetVendorString(), "AuthenticAMD");
    EXPECT_STREQ(info.GetVendorName(), "Advanced Micro Devices");
    EXPECT_STREQ(info.GetFamily(), "15");
    EXPECT_STREQ(info.GetModel(), "4");
    EXPECT_STREQ(info.GetStepping(), "3");
    EXPECT_EQ(info.GetCacheSize(CPU_FEATURE_L1_CACHE), 128);
    EXPECT_EQ(info.GetCacheSize(CPU_FEATURE_L2_CACHE), 512);
    EXPECT_EQ(info.GetCacheSize(CPU_FEATURE_L3_CACHE), -1);
    EXPECT_EQ(info.GetCacheSize(0x4), -1);
    EXPECT_TRUE(info.HasFeature(CPU_FEATURE_3DNOW));
    // A combined mask asks for any of its bits. The next line shows that IA64 is absent, so
    // MMX_EXT alone makes this one true.
    EXPECT_TRUE(info.HasFeature(CPU_FEATURE_MMX_EXT | CPU_FEATURE_IA64));
    EXPECT_FALSE(info.HasFeature(CPU_FEATURE_SSE3 | CPU_FEATURE_IA64));
    EXPECT_STREQ(info.GetBrand(), brandText);
    EXPECT_STREQ(info.GetSerial(), "0102-0304-0506-0708-090a-0b0c");
}

TEST(CpuIdentify, IntelRulesForExtendedLeavesAndDescriptors) {
    // A family 6 Intel part is not asked for extended leaves: the caches come from leaf 2.
    FakeCpu fake = Cpu("GenuineIntel", 6, 13, kSse | kSse2);
    fake.leaves[0x80000000u] = {0x80000008u, 0, 0, 0};
    fake.leaves[0x80000005u] = {0, 0, 64u << 24, 64u << 24};
    fake.leaves[2] = {0x2C7B0001u, 0, 0, 0x30u};  // 1 pass: 512 KB L2, 32 KB data, 32 KB code
    CCpuInfo info;
    info.Identify(&FakeCpu::Answer, &fake);
    // 32 KB data plus 32 KB code. Had the extended leaf been used, the answer would be 64 + 64 =
    // 128.
    EXPECT_EQ(info.GetCacheSize(CPU_FEATURE_L1_CACHE), 64);
    EXPECT_EQ(info.GetCacheSize(CPU_FEATURE_L2_CACHE), 512);
    EXPECT_STREQ(info.GetBrand(), "");

    fake.leaves[2] = {0x2C7B0001u, 0x000000EEu, 0, 0};  // an unlisted descriptor abandons the decoding
    CCpuInfo unknown;
    unknown.Identify(&FakeCpu::Answer, &fake);
    // The known descriptors in eax do not survive either: both sizes stay at -1, not half filled
    // in.
    EXPECT_EQ(unknown.GetCacheSize(CPU_FEATURE_L1_CACHE), -1);
    EXPECT_EQ(unknown.GetCacheSize(CPU_FEATURE_L2_CACHE), -1);

    // Family 15: the brand string is read, and leading blanks are dropped for Intel.
    FakeCpu p4 = Cpu("GenuineIntel", 15, 2, kSse | kSse2);
    p4.leaves[0x80000000u] = {0x80000004u, 0, 0, 0};
    const char brandText[49] = "              Intel(R) Pentium(R) 4 CPU 2.40GHz";
    CpuidRegs brand[3];
    std::memcpy(brand, brandText, 48);
    p4.leaves[0x80000002u] = brand[0];
    p4.leaves[0x80000003u] = brand[1];
    p4.leaves[0x80000004u] = brand[2];
    CCpuInfo intel;
    intel.Identify(&FakeCpu::Answer, &p4);
    EXPECT_STREQ(intel.GetBrand(), "Intel(R) Pentium(R) 4 CPU 2.40GHz");
}

TEST(CpuIdentify, NoCpuidLeavesDefaults) {
    FakeCpu none;
    CCpuInfo empty;
    // With leaf 0 unanswered, Identify must leave the defaults and nothing of what construction
    // may already have read from the host.
    empty.Identify(&FakeCpu::Answer, &none);
    EXPECT_STREQ(empty.GetVendorName(), "Unknown Manufacturer");
    EXPECT_EQ(CpuClassFor(empty, -1), 0);
}

TEST(CpuRating, ThisMachineRates) {
    int rating = GetCpuClass();
    EXPECT_GE(rating, 0);
    EXPECT_LE(rating, 2);
#if defined(__x86_64__)
    // No Identify call follows because the default constructor has already examined the real
    // processor.
    CCpuInfo info;
    EXPECT_GT(std::strlen(info.GetVendorString()), 0u);
    EXPECT_GT(info.GetMhz(), 0);
    EXPECT_TRUE(HasSse2(info));  // every x86-64 processor has it
#endif
}

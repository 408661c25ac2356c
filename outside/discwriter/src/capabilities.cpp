// Which capability code comes from which bit of page 2Ah or of a feature descriptor,
// as one table; a code holds when any of its rows does.
#include "discwriter/mmc_drive.h"

namespace discwriter {
namespace {

enum class Source { PageBit, Feature, FeatureBit };

struct Rule {
    BYTE capability;
    Source source;
    WORD where;  // page byte, or feature code
    BYTE bit;    // bit of the page byte, or of the feature's first data byte
};

constexpr Rule kRules[] = {
    {CAP_READ_CD_R, Source::PageBit, 2, 0},
    {CAP_READ_CD_RW, Source::PageBit, 2, 1},
    {CAP_READ_DVD_RAM, Source::PageBit, 2, 5},
    {CAP_READ_DVD_R, Source::PageBit, 2, 4},
    {CAP_READ_DVD_R, Source::Feature, 0x002F, 0},
    {CAP_READ_DVD_RW, Source::FeatureBit, 0x002F, 1},
    {CAP_READ_DVD_PLUS_R, Source::Feature, 0x002A, 0},
    {CAP_READ_DVD_PLUS_RW, Source::Feature, 0x002A, 0},
    {CAP_READ_DVD_ROM, Source::PageBit, 2, 3},
    {CAP_READ_DUAL_LAYER, Source::Feature, 0x003B, 0},
    {CAP_READ_DUAL_LAYER, Source::Feature, 0x0033, 0},
    {CAP_READ_DUAL_LAYER, Source::FeatureBit, 0x002F, 3},
    {CAP_READ_DVD_PLUS_R_DL, Source::Feature, 0x003B, 0},
    {CAP_WRITE_CD_R, Source::PageBit, 3, 0},
    {CAP_WRITE_CD_RW, Source::PageBit, 3, 1},
    {CAP_WRITE_DVD_RAM, Source::PageBit, 3, 5},
    {CAP_WRITE_DVD_R, Source::PageBit, 3, 4},
    {CAP_WRITE_DVD_R, Source::Feature, 0x002F, 0},
    {CAP_WRITE_DVD_RW, Source::FeatureBit, 0x002F, 1},
    {CAP_WRITE_DVD_PLUS_R, Source::FeatureBit, 0x002A, 0},
    {CAP_WRITE_DVD_PLUS_RW, Source::FeatureBit, 0x002A, 0},
    {CAP_WRITE_DUAL_LAYER, Source::FeatureBit, 0x003B, 0},
    {CAP_WRITE_DUAL_LAYER, Source::Feature, 0x0033, 0},
    {CAP_WRITE_DUAL_LAYER, Source::FeatureBit, 0x002F, 3},
    {CAP_WRITE_DVD_PLUS_R_DL, Source::FeatureBit, 0x003B, 0},
};

// The descriptor of `code` in a GET CONFIGURATION answer; null when absent.
const BYTE* FindFeature(const std::vector<BYTE>& answer, WORD code) {
    if (answer.size() < 8) return nullptr;
    for (size_t at = 8; at + 4 <= answer.size(); at += 4 + answer[at + 3]) {
        if (((answer[at] << 8) | answer[at + 1]) == code) return &answer[at];
    }
    return nullptr;
}

bool Holds(const Rule& rule, const std::vector<BYTE>& page, const std::vector<BYTE>& features) {
    switch (rule.source) {
        case Source::PageBit:
            return rule.where < page.size() && (page[rule.where] >> rule.bit) & 1;
        case Source::Feature:
            return FindFeature(features, rule.where) != nullptr;
        case Source::FeatureBit: {
            const BYTE* f = FindFeature(features, rule.where);
            return f && f[3] >= 1 && (f + 4 + 1 <= features.data() + features.size()) && ((f[4] >> rule.bit) & 1);
        }
    }
    return false;
}

}  // namespace

BOOL CapabilityOf(BYTE capability, const std::vector<BYTE>& page2A, const std::vector<BYTE>& features) {
    for (const Rule& rule : kRules)
        if (rule.capability == capability && Holds(rule, page2A, features)) return TRUE;
    return FALSE;
}

}  // namespace discwriter

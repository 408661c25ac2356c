// The kinds of disc and the drive codes of "checkdrive".
#include "disc_kind.h"

#include <strings.h>

#include <iterator>

#include "discburn/kvVideoDVD.h"

namespace burner {

namespace {

// The row order is the window's order, and the first row doubles as InfoOf's fallback.
constexpr DiscKindInfo kKinds[] = {
    {DiscKind::Dvd, "dvd", "DVD-Video", true, false, "dvd"},
    {DiscKind::LongDvd, "longdvd", "DVD-Video (long play)", true, false, "dvd"},
    {DiscKind::Vcd, "vcd", "VCD files (data CD)", false, true, "vcd"},
    {DiscKind::Svcd, "svcd", "SVCD files (data CD)", false, true, "svcd"},
    {DiscKind::DataCd, "datacd", "Data CD", false, true, "dvd"},
    {DiscKind::DataDvd, "datadvd", "Data DVD", false, false, "dvd"},
};

bool IsCd(unsigned char type) { return type == DISC_CD_R || type == DISC_CD_RW; }
bool IsDoubleLayer(unsigned char type) {
    return type == DISC_DVD_PLUS_R_DL || type == DISC_DVD_R_DL_SEQUENTIAL || type == DISC_DVD_R_DL_JUMP;
}
// Accepts the double-layer types too, through the default branch. Callers that need to tell the
// layers apart must ask IsDoubleLayer first.
bool IsWritableDvd(unsigned char type) {
    switch (type) {
        case DISC_DVD_R:
        case DISC_DVD_RAM:
        case DISC_DVD_RW_RESTRICTED:
        case DISC_DVD_RW_SEQUENTIAL:
        case DISC_DVD_PLUS_RW:
        case DISC_DVD_PLUS_R:
            return true;
        default:
            return IsDoubleLayer(type);
    }
}

}  // namespace

const DiscKindInfo* DiscKinds(int* count) {
    *count = static_cast<int>(std::size(kKinds));
    return kKinds;
}

// The pointer leads into the static table, so it stays valid and must not be freed.
const DiscKindInfo* FindDiscKind(const std::string& word) {
    for (const DiscKindInfo& k : kKinds)
        if (strcasecmp(k.word, word.c_str()) == 0) return &k;
    return nullptr;
}

const DiscKindInfo& InfoOf(DiscKind kind) {
    for (const DiscKindInfo& k : kKinds)
        if (k.kind == kind) return k;
    return kKinds[0];
}

// Example: a blank DVD-R with 2295104 free blocks has 2295104 / 512 = 4482 MB, rounded down, and
// answers 204482.
int DriveCode(unsigned char discType, unsigned char discStatus, unsigned long freeBlocks) {
    constexpr int kComplete = 2, kNoInformation = 4;
    if (discStatus == kComplete || discStatus == kNoInformation) return 0;
    const unsigned long megabytes = freeBlocks / 512;  // 2048-byte blocks
    // The limit keeps the megabytes within five digits, so they can't spill into the leading digit
    // that tells the medium. Fewer than 512 free blocks round down to 0 and count as none free.
    if (megabytes == 0 || megabytes > 99999) return 0;
    const int mb = static_cast<int>(megabytes);
    if (IsCd(discType)) return 100000 + mb;
    // Must come before the IsWritableDvd test, which also accepts double-layer types and would
    // answer 200000 for them.
    if (IsDoubleLayer(discType)) return 300000 + mb;
    if (IsWritableDvd(discType)) return 200000 + mb;
    return 0;
}

}  // namespace burner

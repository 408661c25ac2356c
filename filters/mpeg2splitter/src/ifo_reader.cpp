// CIfoReader: the audio and subpicture streams and the colour palette of one program chain of a DVD title set.
#include "ifo_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "languages.h"
#include "stream_file.h"

namespace mpeg2splitter {

namespace {

constexpr size_t kSector = 2048;
constexpr size_t kChainBytes = 0xA4 + 16 * 4;  // up to the end of the colour table
constexpr int kMaxAudio = 8;
constexpr int kMaxSubpictures = 32;

DWORD Be32(const BYTE* p) {
    return static_cast<DWORD>(p[0]) << 24 | static_cast<DWORD>(p[1]) << 16 | static_cast<DWORD>(p[2]) << 8 | p[3];
}
WORD Be16(const BYTE* p) { return static_cast<WORD>(p[0] << 8 | p[1]); }

const char* const kCodingNames[8] = {"AC3", "???", "MPEG1", "MPEG2ext", "LPCM", "???", "DTS", ""};

// The two id bytes of an audio stream of `coding`, number n.
void AudioIds(int coding, int n, BYTE* first, BYTE* second) {
    switch (coding) {
        case 0:
            *first = 0xBD, *second = static_cast<BYTE>(0x80 + n);
            break;
        case 2:
            *first = 0, *second = static_cast<BYTE>(0xC0 + n);
            break;
        case 3:
            *first = 0, *second = static_cast<BYTE>(0xC8 + n);
            break;
        case 4:
            *first = 0xBD, *second = static_cast<BYTE>(0xA0 + n);
            break;
        case 5:
        case 6:
            *first = 0xBD, *second = static_cast<BYTE>(0x88 + n);
            break;
        case 1:
            *first = 0, *second = static_cast<BYTE>(n);
            break;
        default:
            *first = 0, *second = static_cast<BYTE>(n + 1);
            break;
    }
}

// The IFO's first sector and the program chain table, each read whole and bounded
// by the file; false when the file is not a title set's IFO.
bool ReadTables(StreamFile& file, std::vector<BYTE>* ifo, std::vector<BYTE>* table) {
    ifo->assign(kSector, 0);
    if (file.ReadAt(0, kSector, ifo->data()) != static_cast<LONGLONG>(kSector)) return false;
    if (std::memcmp(ifo->data(), "DVDVIDEO-VTS", 12) != 0) return false;
    const LONGLONG start = static_cast<LONGLONG>(Be32(ifo->data() + 0xCC)) * kSector;
    if (start <= 0 || start >= file.Size()) return false;
    table->assign(kSector, 0);
    const LONGLONG got = file.ReadAt(start, kSector, table->data());
    if (got < 8) return false;
    // The table's own size, but never more than the file holds after its start.
    const LONGLONG declared = static_cast<LONGLONG>(Be32(table->data() + 4)) + 1;
    const LONGLONG size = std::min(declared, file.Size() - start);
    if (size > static_cast<LONGLONG>(kSector)) {
        table->assign(static_cast<size_t>(size), 0);
        if (file.ReadAt(start, static_cast<LONG>(size), table->data()) != size) return false;
    } else {
        table->resize(static_cast<size_t>(std::min<LONGLONG>(size, got)));
    }
    return table->size() >= 8;
}

}  // namespace

bool CIfoReader::Read(const char* path, int title, StreamInfoBlock* block) {
    if (!path || *path == '\0') return false;
    auto fail = [path] {
        std::fprintf(stderr, "* Unable to parse \"%s\" as IFO-File\n", path);
        return false;
    };
    StreamFile file;
    std::vector<BYTE> ifo, table;
    if (!file.Open(path) || !ReadTables(file, &ifo, &table)) return fail();
    // The program chain: every byte read of it lies inside the table.
    const size_t chains = Be16(table.data());
    if (chains == 0 || 8 + 8 * chains > table.size()) return fail();
    if (title < 0 || static_cast<size_t>(title) >= chains) title = 0;
    const size_t chainOffset = Be32(table.data() + 8 + 8 * static_cast<size_t>(title) + 4);
    if (chainOffset > table.size() || table.size() - chainOffset < kChainBytes) return fail();
    const BYTE* chain = table.data() + chainOffset;
    const BYTE* attributes = ifo.data();

    StreamInfoBlock out = *block;
    std::memset(&out, 0, offsetof(StreamInfoBlock, palette));
    out.hasAc3 = out.hasLpcm = 0;

    // Audio: stream number -> attribute index, from the chain's control entries.
    const int audioStreams = std::min<int>(Be16(attributes + 0x202), kMaxAudio);
    int audioIndex[8];
    std::fill(audioIndex, audioIndex + 8, -1);
    for (int i = 0; i < audioStreams; ++i) {
        const BYTE c = chain[0x0C + 2 * i];
        if ((c & 0x80) && i <= (c & 7)) audioIndex[c & 7] = i;
    }
    for (int n = 0; n < 8; ++n) {
        const int index = audioIndex[n];
        if (index < 0 || !(chain[0x0C + 2 * index] & 0x80)) continue;
        const BYTE* a = attributes + 0x204 + 8 * index;
        const int coding = a[0] >> 5;
        AudioStreamEntry& e = out.audio[out.audioCount++];
        AudioIds(coding, n, &e.firstId, &e.secondId);
        e.channels = static_cast<BYTE>((a[1] & 7) + 1);
        // Only AC-3 sub-streams go to the AC3 pin; DTS (0x88 on) has its own coding.
        if (e.secondId >= 0x80 && e.secondId <= 0x87) {
            e.kind = 33;
            out.hasAc3 = 1;
        } else if (e.secondId >= 0xA0 && e.secondId <= 0xAF) {
            e.kind = 34;
            out.hasLpcm = 1;
        }
        std::snprintf(e.text, sizeof e.text, "%s[0x%x] - %s", kCodingNames[coding], e.secondId, LanguageName(a + 2));
    }

    // Subpictures: the fields of each control entry that the display format uses.
    const int subpictureStreams = std::min<int>(Be16(attributes + 0x254), kMaxSubpictures);
    const int formats = attributes[0x200] & 3;
    int subIndex[32];
    std::fill(subIndex, subIndex + 32, -1);
    bool counted = false;
    for (int i = 0; i < subpictureStreams; ++i) {
        const BYTE* c = chain + 0x1C + 4 * i;
        if (!(c[0] & 0x80)) continue;
        counted = true;
        auto map = [&](BYTE field) {
            const int n = field & 0x1F;
            if (n >= i) subIndex[n] = i;
        };
        if (formats & 1) {
            map(c[0]);
        } else {
            map(c[2]);
            map(c[1]);
            if (!(formats & 2)) map(c[3]);
        }
    }
    for (int n = 0; n < 32; ++n) {
        const int index = subIndex[n];
        if (index < 0) continue;
        SubpictureStreamEntry& e = out.subpictures[out.subpictureCount++];
        e.streamId = 0xBD;
        e.subId = static_cast<BYTE>(0x20 + n);
        std::snprintf(e.text, sizeof e.text, "%s[0x%x]", LanguageName(attributes + 0x256 + 6 * index + 2), e.subId);
    }
    if (counted && (chain[0x1C] & 0x80)) {
        for (int k = 0; k < 16; ++k)
            for (int j = 0; j < 3; ++j) out.palette[k][j] = chain[0xA4 + 4 * k + 1 + j];
    }
    *block = out;
    return true;
}

void InitStreamInfo(StreamInfoBlock* block) {
    std::memset(block, 0, sizeof *block);
    for (int k = 0; k < 16; ++k) {
        block->palette[k][0] = k == 0 ? 0 : 255;
        block->palette[k][1] = block->palette[k][2] = 128;
    }
}

}  // namespace mpeg2splitter

#pragma once
// A title set IFO built byte by byte, for the IFO reader's hostile tests and fuzz seeds.
#include <cstring>

#include "support/streams.h"

namespace mpeg2splitter_test {

// A title set IFO built byte by byte: one program chain, `audio` and `subpictures`
// attribute records, every control entry naming its own stream.
struct IfoBytes {
    Bytes b = Bytes(2048 + 2048, 0);
    size_t chain = 2048 + 16;
    IfoBytes(int audio, int subpictures) {
        std::memcpy(b.data(), "DVDVIDEO-VTS", 12);
        Be32(0xCC, 1);
        Be16(0x202, static_cast<WORD>(audio));
        Be16(0x254, static_cast<WORD>(subpictures));
        for (int i = 0; i < audio && i < 8; ++i) {
            b[0x204 + 8 * i] = static_cast<BYTE>((i % 2 ? 4 : 0) << 5);  // AC-3, LPCM, ...
            b[0x204 + 8 * i + 1] = 1;                                    // 2 channels
            b[0x204 + 8 * i + 2] = 'e';
            b[0x204 + 8 * i + 3] = 'n';
        }
        for (int i = 0; i < subpictures && i < 32; ++i) {
            b[0x256 + 6 * i + 2] = 'f';
            b[0x256 + 6 * i + 3] = 'r';
        }
        Be16(2048, 1);             // one chain
        Be32(2048 + 4, 2048 - 1);  // table end
        Be32(2048 + 8 + 4, 16);    // chain 0 at 16
        for (int i = 0; i < 8; ++i) b[chain + 0x0C + 2 * i] = static_cast<BYTE>(0x80 | i);
        for (int i = 0; i < 32; ++i) {
            b[chain + 0x1C + 4 * i] = static_cast<BYTE>(0x80 | i);
        }
        for (int k = 0; k < 16; ++k) {
            b[chain + 0xA4 + 4 * k + 1] = static_cast<BYTE>(16 + k);
            b[chain + 0xA4 + 4 * k + 2] = 128;
            b[chain + 0xA4 + 4 * k + 3] = static_cast<BYTE>(200 - k);
        }
        b[0x200] = 1;  // the 4:3 field of the subpicture control entries
    }
    void Be16(size_t at, WORD v) {
        b[at] = static_cast<BYTE>(v >> 8);
        b[at + 1] = static_cast<BYTE>(v);
    }
    void Be32(size_t at, DWORD v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<BYTE>(v >> (24 - 8 * i));
    }
};

}  // namespace mpeg2splitter_test

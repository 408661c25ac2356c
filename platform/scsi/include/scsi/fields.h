#pragma once
// Multi-byte fields of SCSI commands, replies and sense data are big-endian.
#include "win32/types.h"

namespace scsi {

inline WORD Be16(const BYTE* p) { return static_cast<WORD>((p[0] << 8) | p[1]); }
inline DWORD Be32(const BYTE* p) {
    return (static_cast<DWORD>(p[0]) << 24) | (static_cast<DWORD>(p[1]) << 16) | (static_cast<DWORD>(p[2]) << 8) | p[3];
}
inline void PutBe16(BYTE* p, DWORD v) {
    p[0] = static_cast<BYTE>(v >> 8);
    p[1] = static_cast<BYTE>(v);
}
inline void PutBe32(BYTE* p, DWORD v) {
    p[0] = static_cast<BYTE>(v >> 24);
    p[1] = static_cast<BYTE>(v >> 16);
    p[2] = static_cast<BYTE>(v >> 8);
    p[3] = static_cast<BYTE>(v);
}

}  // namespace scsi

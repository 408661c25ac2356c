// Fixed-format sense data: made for a failed command, and normalized as the transports report it.
#include <cstring>

#include "scsi/transport.h"

namespace scsi {

void MakeFixedSense(Reply& reply, BYTE key, BYTE asc, BYTE ascq) {
    std::memset(reply.sense, 0, sizeof(reply.sense));
    reply.sense[0] = 0x70;
    reply.sense[2] = key & 0x0F;
    reply.sense[7] = 10;
    reply.sense[12] = asc;
    reply.sense[13] = ascq;
    reply.senseLength = 18;
}

void NormalizeSense(BYTE* sense, BYTE& length) {
    if (length < 4) return;
    const BYTE code = sense[0] & 0x7F;
    if (code != 0x72 && code != 0x73) return;
    const BYTE key = sense[1] & 0x0F, asc = sense[2], ascq = sense[3];
    std::memset(sense, 0, kSenseLength);
    sense[0] = code == 0x72 ? 0x70 : 0x71;
    sense[2] = key;
    sense[7] = 10;
    sense[12] = asc;
    sense[13] = ascq;
    length = 18;
}

}  // namespace scsi

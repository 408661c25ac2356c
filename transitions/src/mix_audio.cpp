// The audio cross-fade of one block.
#include <cstring>

#include "numeric.h"
#include "transitions/trans_audio.h"

namespace {

int16_t ReadSample(const BYTE* p) {
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

void WriteSample(BYTE* p, double v) {
    int t = transitions::Clamp(transitions::TruncSat(v), -32768, 32767);
    int16_t s = static_cast<int16_t>(t);
    std::memcpy(p, &s, 2);
}

}  // namespace

int TransMixAudio(const WAVEFORMATEX* format, int byteCount, const BYTE* from, const BYTE* to, BYTE* dest, double a,
                  double b, double duration) {
    if (!format || !from || !to || !dest || byteCount <= 0) return 0;
    double p = a / (a + duration - b);
    if (format->wBitsPerSample == 16) {
        if (!(p < 1)) p = 1;
        else if (p <= 0) p = 0;
        // Gains of the incoming sound (first sample A, second B) and of the
        // outgoing sound (second sample C, first D).
        double A = 0, B = 0, C = 0, D = 0;
        if (p != 0) {
            double g = 1 / p - 1;
            A = g >= 5 ? 5 / g : 5 / (10 - g);
            B = 5 / (g + 10);
        }
        if (p != 1) {
            double u = 1 / (1 - p) - 1;
            C = u >= 5 ? 5 / u : 5 / (10 - u);
            D = 5 / (u + 10);
        }
        const int frames = byteCount / 4;
        for (int i = 0; i < frames; ++i) {
            const BYTE* f = from + i * 4;
            const BYTE* t = to + i * 4;
            BYTE* d = dest + i * 4;
            WriteSample(d, ReadSample(t) * A + ReadSample(f) * D);
            WriteSample(d + 2, ReadSample(t + 2) * B + ReadSample(f + 2) * C);
        }
    } else if (format->wBitsPerSample == 8) {
        // Not limited to 0 ... 1 here; a position that is not a number is
        // taken as the end, as the 16-bit path does.
        if (p != p) p = 1;
        for (int i = 0; i < byteCount; ++i)
            dest[i] =
                static_cast<BYTE>(transitions::Clamp(transitions::TruncSat(to[i] * p + from[i] * (1 - p)), 0, 255));
    }
    return 0;
}

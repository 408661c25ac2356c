#pragma once
// The audio cross-fade.
#include "win32/waveformat.h"

// One block of the audio cross-fade at position a / (a + duration - b):
// 16-bit samples are mixed in pairs with the gains of the transition, 8-bit
// samples linearly; other sample sizes leave dest untouched. Returns 0.
int TransMixAudio(const WAVEFORMATEX* format, int byteCount, const BYTE* from, const BYTE* to, BYTE* dest, double a,
                  double b, double duration);

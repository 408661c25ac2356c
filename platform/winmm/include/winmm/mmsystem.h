#pragma once
// The multimedia system in one include: mixers and wave-in devices.
#include "winmm/mmresult.h"
#include "winmm/mixer.h"
#include "winmm/wavein.h"

#pragma once
// The system reference clock: a monotonic time in 100 ns units with one-shot and
// periodic advises that signal events and semaphores.
#include "dshow/streams.h"

namespace dshow::detail {
// A new clock with one reference.
HRESULT CreateSystemClock(LPUNKNOWN pUnkOuter, REFIID riid, void** ppv);
}  // namespace dshow::detail

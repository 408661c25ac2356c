#pragma once
// The filter's registration record: name, merit and pins.
#include "dshow/streams.h"

namespace mpeg2splitter {

// 0x200000 (MERIT_DO_NOT_USE): intelligent connect never picks the splitter; a graph
// that wants it adds it by CLSID.
extern const AMOVIESETUP_FILTER kSplitterSetup;

}  // namespace mpeg2splitter

// Storage of the identifiers the grabbers use. The grabbers' own are the library's;
// those of the filters it creates stay inside it, since the filter modules that
// define the same names are loaded into the same process.
#define INITGUID
#include "grabber/grabber_types.h"
#pragma GCC visibility push(hidden)
#include "colorspace/colorspace.h"
#include "stillcap/stillcap.h"
#pragma GCC visibility pop

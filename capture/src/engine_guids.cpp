// Storage of the identifiers of the filters and interfaces the engine reaches by GUID.
// They stay inside this library: the filter modules that define the same names are
// loaded into the same process, and each must keep its own.
#define INITGUID
#pragma GCC visibility push(hidden)
#include "colorspace/colorspace.h"
#include "logoregion/logoregion.h"
#include "downsample/downsample.h"
#include "invert/invert.h"
#include "mpegenc/mpegenc.h"
#pragma GCC visibility pop

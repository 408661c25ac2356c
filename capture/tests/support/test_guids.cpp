// The tests' own storage of the filter and interface identifiers they name (the
// engine keeps its copies to itself).
#define INITGUID
#include "colorspace/colorspace.h"
#include "logoregion/logoregion.h"
#include "downsample/downsample.h"
#include "invert/invert.h"
#include "mpegenc/mpegenc.h"

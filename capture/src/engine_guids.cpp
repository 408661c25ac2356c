// Storage of the identifiers of the filters and interfaces the engine reaches by GUID.
#define INITGUID
#include "colorspace/colorspace.h"
#include "daubex_interfaces.h"
#include "downsample/downsample.h"
#include "invert/invert.h"
#include "mpegenc/mpegenc.h"

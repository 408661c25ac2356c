// The test's own storage of the encoder's identifiers.
#define INITGUID
#include "mpegenc/mpegenc.h"

// The identifiers the test modules use, defined inside each module.
#define INITGUID
#pragma GCC visibility push(hidden)
#include "grabber/grabber_types.h"
#include "stillcap/stillcap.h"
#pragma GCC visibility pop

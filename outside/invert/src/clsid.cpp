// The class identifier, defined once for the module and its tests.
#define INITGUID
#include "invert/invert.h"

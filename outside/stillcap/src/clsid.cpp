// The class and interface identifiers, defined once for the module and its tests.
#define INITGUID
#include "stillcap/stillcap.h"

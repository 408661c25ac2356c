// The class identifier, defined once for the module.
#define INITGUID
#include "dump/dump.h"

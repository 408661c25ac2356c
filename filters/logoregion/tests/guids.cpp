// Storage for the logo filter's GUIDs in the test program.
#define INITGUID
#include "logoregion/logoregion.h"

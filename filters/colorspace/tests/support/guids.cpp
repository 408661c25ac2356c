// Storage for the converter's GUIDs in the test program.
#define INITGUID
#include "colorspace/colorspace.h"

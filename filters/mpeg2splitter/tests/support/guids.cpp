// Storage for the splitter's GUIDs in the test programs.
#define INITGUID
#include "mpeg2splitter/mpeg2splitter.h"

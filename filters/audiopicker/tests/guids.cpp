// Storage for the picker's GUIDs in the test programs.
#define INITGUID
#include "audiopicker/audiopicker.h"

// Storage for the encoder's GUIDs in the test program.
#define INITGUID
#include "mp3enc/mp3enc.h"

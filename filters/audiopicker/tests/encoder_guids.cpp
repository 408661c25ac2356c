// Storage for the encoder's GUIDs in the recorder chain's test.
#define INITGUID
#include "mp3enc/mp3enc.h"

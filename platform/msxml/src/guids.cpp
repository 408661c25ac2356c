// Storage of the model's GUIDs.
#define INITGUID
#include "dom_internal.h"

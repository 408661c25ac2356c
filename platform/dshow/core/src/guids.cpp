// Storage of the DirectShow GUIDs.
#define DSHOW_GUID_STORAGE
#include "dshow/dshow.h"

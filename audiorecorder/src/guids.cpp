// Storage of the identifiers of the filters the recorder creates and the interface it
// asks them for. They stay inside the program: the filter modules that define the same
// names are loaded into the same process, and each keeps its own.
#define INITGUID
#pragma GCC visibility push(hidden)
#include "audiopicker/audiopicker.h"
#include "dump/dump.h"
#include "mp3enc/mp3enc.h"
#pragma GCC visibility pop

// The Portavid program: its one application object.
#include "portable/portavid_app.h"

CPortavidApp theApp;

// The Lumetra program: its one application object.
#include "starter/starter_app.h"

CLumetraApp theApp;

// LumetraAdv: the suite's advanced mode.
#include "lumetra_adv_app.h"

CLumetraAdvApp theApp;

// LumetraWiz: the wizard-mode program.
#include "wizard/wizard_app.h"

CLumetraWizApp theApp;

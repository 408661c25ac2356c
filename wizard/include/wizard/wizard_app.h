#pragma once
// CLumetraWizApp: the wizard program. It leaves when another capture program of the suite
// runs, settles the folders and resource libraries and runs the main window with its
// twelve pages; the program ends when that window does.
#include "mfc/afxwin.h"

class CLumetraWizApp : public CWinApp {
public:
    BOOL InitInstance() override;
    int ExitInstance() override;
};

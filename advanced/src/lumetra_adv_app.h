#pragma once
// The advanced mode's application object: start-up, the main window run modally,
// and the help command (F1).
#include "mfc/afxwin.h"

class CLumetraAdvApp : public CWinApp {
public:
    CLumetraAdvApp();
    // Runs the whole program; always FALSE (the framework then exits at once).
    BOOL InitInstance() override;
    int ExitInstance() override;

protected:
    afx_msg void OnHelp();
    DECLARE_MESSAGE_MAP()
};

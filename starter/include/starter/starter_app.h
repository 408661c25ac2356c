#pragma once
// CLumetraApp: the starter's start-up: its title, the single-instance check, the
// installation folder and the optional resource libraries.
#include "mfc/afxwin.h"

class CLumetraApp : public CWinApp {
public:
    enum { IDS_TITLE = 101 };

    CLumetraApp();
    BOOL InitInstance() override;
    int ExitInstance() override;

    // The title: the registry's LanuchName when set, else string 101.
    static CString ReadTitle();

    CString m_title;
    CString m_appPath;

private:
    HMODULE m_launchLibrary = nullptr;
    HMODULE m_extraLibrary = nullptr;
};

// F1 in a dialog: the dialog gets WM_HELP, which becomes the command ID_HELP; a
// dialog that does not handle it passes it on to the application.
#include <gtest/gtest.h>

#include "mfc/afxwin.h"

namespace {

class HelpApp : public CWinApp {
public:
    HelpApp() : CWinApp("HelpTest") {}
    int helpCommands = 0;

protected:
    afx_msg void OnHelp() { ++helpCommands; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(HelpApp, CWinApp)
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()
HelpApp theApp;

const DLGITEMLAYOUT kItems[] = {{100, "Edit", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 10, 10, 120, 24}};
const DLGLAYOUT kLayout = {WS_POPUP | WS_CAPTION, 0, 0, 0, 200, 80, "Help keys", nullptr, nullptr, 0, kItems, 1};

// Presses F1 on its edit control, then closes.
class PlainDialog : public CDialog {
public:
    PlainDialog() { InitModalIndirect(&kLayout, nullptr); }

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        HWND edit = ::GetDlgItem(m_hWnd, 100);
        ::SetFocus(edit);
        ::PostMessage(edit, WM_KEYDOWN, VK_F1, 0);
        ::PostMessage(edit, WM_KEYUP, VK_F1, 0);
        PostMessage(WM_COMMAND, IDCANCEL);
        return FALSE;
    }
};

// The same, handling ID_HELP itself.
class HelpfulDialog : public PlainDialog {
public:
    int ownHelp = 0;

protected:
    afx_msg void OnHelpCommand() { ++ownHelp; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(HelpfulDialog, PlainDialog)
ON_COMMAND(ID_HELP, OnHelpCommand)
END_MESSAGE_MAP()

TEST(HelpKey, F1InADialogReachesTheApplication) {
    theApp.helpCommands = 0;
    PlainDialog dialog;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(theApp.helpCommands, 1);
}

TEST(HelpKey, ADialogThatHandlesHelpKeepsIt) {
    theApp.helpCommands = 0;
    HelpfulDialog dialog;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.ownHelp, 1);
    EXPECT_EQ(theApp.helpCommands, 0);
}

}  // namespace

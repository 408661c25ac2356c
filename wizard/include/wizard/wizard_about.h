#pragma once
// CWizardAboutDialog: the toolkit's About box with the wizard's layout 100: the suite's
// title, the product version and the maker's address (string 176) as a link (control 1065).
#include "ui/about_dialog.h"

class CWizardAboutDialog : public CAboutDialog {
public:
    static constexpr const char* kVersion = "3.0.16";
    explicit CWizardAboutDialog(CWnd* parent = nullptr);
};

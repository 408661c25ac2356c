// The wizard's About box: its texts.
#include "wizard/wizard_about.h"

#include "wizard/wizard_globals.h"
#include "wizard/wizard_resource.h"

CWizardAboutDialog::CWizardAboutDialog(CWnd* parent) : CAboutDialog(parent, IDC_ABOUT_LINK, IDS_MAKER_ADDRESS) {
    m_strProductName = g_suiteTitle;
    // "Product Version" stands in when the string table has no text; the version follows after " :
    // ".
    m_strProductVersion = WizardString(IDS_PRODUCT_VERSION, "Product Version") + " : " + kVersion;
}

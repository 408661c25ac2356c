#pragma once
// MFC's windows: the core (mfc/afx.h) with the window, GDI, control, dialog
// and application classes over the user layer.
#include "mfc/afx.h"
#include "user/user.h"

#include "mfc/rect.h"
#include "mfc/gdi.h"
#include "mfc/wnd.h"
#include "mfc/ctrl.h"
#include "mfc/menu.h"
#include "mfc/dlg.h"
#include "mfc/app.h"
#include "mfc/filedlg.h"
#include "mfc/listctrl.h"

#pragma once
// The user layer: windows, messages, GDI, controls, dialogs and message boxes
// in the Win32 vocabulary.
#include "win32/types.h"
#include "win32/error.h"
#include "user/winuser.h"
#include "user/wingdi.h"
#include "user/controls.h"
#include "user/flatsb.h"
#include "user/dialog.h"
#include "user/commdlg.h"
#include "user/shlobj.h"
#include "user/imagelist.h"
#include "user/listview.h"
#include "user/treeview.h"
#include "user/clipboard.h"
#include "user/menubar.h"
#include "user/icons.h"
#include "user/devicechange.h"

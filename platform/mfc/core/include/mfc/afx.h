#pragma once
// The MFC core in one include: CString, CObject and runtime classes,
// exceptions, collections, files and times. No windows: see mfc/afxwin.h.
#include "win32/windows.h"

#include "mfc/afxdefs.h"
#include "mfc/modulestate.h"
#include "mfc/cstring.h"
#include "mfc/object.h"
#include "mfc/exception.h"
#include "mfc/collections.h"
#include "mfc/time.h"
#include "mfc/file.h"
#include "mfc/filefind.h"

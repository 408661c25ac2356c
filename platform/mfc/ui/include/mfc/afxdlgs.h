#pragma once
// Kept for the includes MFC code writes; everything is in mfc/afxwin.h.
#include "mfc/afxwin.h"
#include "mfc/propertypage.h"

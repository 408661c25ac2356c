#pragma once
// MFC's collection templates (CArray, CList, CMap, CTypedPtr...).
#include "mfc/afx.h"

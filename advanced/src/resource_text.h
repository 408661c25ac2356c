#pragma once
// A string of the program's string table (empty when it has none).
#include "mfc/afx.h"

inline CString ResourceText(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

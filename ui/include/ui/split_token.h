#pragma once
#include "mfc/afx.h"

// Cuts the next token off the front of `source`. `delimiters` is a set of single
// characters (NULL takes the whole rest as the token). Leading delimiters are
// skipped; exactly one delimiter after the token is consumed.
BOOL SplitToken(CString& source, const char* delimiters, CString& token);

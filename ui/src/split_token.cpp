// Cutting the next token off the front of a string.
#include "ui/split_token.h"

BOOL SplitToken(CString& source, const char* delimiters, CString& token) {
    if (delimiters == nullptr) {
        token = source;
        source.Empty();
        return token.GetLength() > 1;
    }
    while (source.GetLength() > 0 && source.FindOneOf(delimiters) == 0) {
        if (source.GetLength() <= 1) return FALSE;  // a lone delimiter stays where it is
        source = source.Mid(1);
    }
    int at = source.FindOneOf(delimiters);
    if (at < 0) {
        if (source.IsEmpty()) return FALSE;
        token = source;
        source.Empty();
        return TRUE;
    }
    token = source.Left(at);
    source = source.Mid(at + 1);
    return TRUE;
}

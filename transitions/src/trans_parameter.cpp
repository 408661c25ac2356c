// The parameter text: key=value lines for the five fields.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "transitions/trans_base.h"
#include "ui/split_token.h"

// Reads a value as atoi does (leading white space, optional sign, digits up
// to the first other character, 0 without digits); values beyond the 32-bit
// range saturate instead of being undefined.
LONG TransParameterNumber(const char* text) {
    errno = 0;
    long long v = std::strtoll(text, nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<LONG>(v);
}

void CTransBase::SetParameter(const char* text) {
    if (!text) return;
    CString rest(text);
    CString line;
    while (SplitToken(rest, "\r\n", line)) {
        CString key;
        CString value;
        // The key is the text before the first "=", the value all after it.
        if (!SplitToken(line, "=", key)) continue;
        value = line;
        key.Trim();
        key.MakeLower();
        LONG number = TransParameterNumber(value);
        if (key == "horzlines") horzlines = number;
        else if (key == "vertlines") vertlines = number;
        else if (key == "direction") direction = number;
        else if (key == "bgcolor") bgcolor = static_cast<COLORREF>(number);
        else if (key == "invert") invert = number;
    }
}

void CTransBase::GetParameter(CString& text) {
    CString lines;
    lines.Format("horzlines=%d\nvertlines=%d\ndirection=%d\nbgcolor=%d\ninvert=%d\n", horzlines, vertlines, direction,
                 static_cast<LONG>(bgcolor), invert);
    text += lines;
}

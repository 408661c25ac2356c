// Reading text lines one byte at a time from the caller's open file.
#include "ui/text_line_reader.h"

// A line ends at '\r' or a zero byte, and '\n' is dropped wherever it occurs: "a\r\nb" gives "a",
// then "b". Unended text before the end of the file still counts as a line.
BOOL CTextLineReader::ReadLine(CString& line) {
    line.Empty();
    for (;;) {
        char c = 0;
        if (m_file->Read(&c, 1) == 0) return line.IsEmpty() ? FALSE : TRUE;
        if (c == '\r' || c == '\0') return TRUE;
        if (c != '\n') line += c;
    }
}

BOOL CTextLineReader::ReadLineStripComments(CString& line) {
    line.Empty();
    CString text;
    if (!ReadLine(text)) return FALSE;

    // An earlier call left a block comment open: skip lines until one closes it.
    while (m_inBlockComment) {
        int end = text.Find("*/");
        if (end >= 0) {
            m_inBlockComment = FALSE;
            text = text.Mid(end + 2);
        } else if (!ReadLine(text)) {
            return FALSE;
        }
    }

    for (;;) {
        int lineComment = text.Find("//");
        int blockStart = text.Find("/*");
        if (blockStart < 0 || (lineComment >= 0 && lineComment < blockStart)) break;
        line += text.Left(blockStart);
        int blockEnd = text.Find("*/", blockStart + 2);
        if (blockEnd < 0) {
            m_inBlockComment = TRUE;
            return TRUE;
        }
        text = text.Mid(blockEnd + 2);
        if (text.IsEmpty()) return TRUE;
    }
    int lineComment = text.Find("//");
    line += lineComment >= 0 ? text.Left(lineComment) : text;
    return TRUE;
}

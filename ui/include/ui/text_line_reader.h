#pragma once
#include "mfc/afx.h"

// Reads text lines from the caller's open file, one byte at a time, so the file's
// position is always just past what was consumed. CR or NUL ends a line; LF is
// dropped wherever it stands.
class CTextLineReader {
public:
    explicit CTextLineReader(CFile* file) : m_file(file) {}

    // FALSE at end of file. A last line without a terminator is still delivered.
    BOOL ReadLine(CString& line);
    // As ReadLine, with // and /* */ comments removed; block comments may span lines.
    BOOL ReadLineStripComments(CString& line);

private:
    CFile* m_file;
    BOOL m_inBlockComment = FALSE;
};

#pragma once
// CSlotFile: ten slots of a number and a text, kept in a file of exactly ten
// 1028-byte records (a little-endian 32-bit value, then 1024 bytes of
// NUL-terminated text padded with zeros), 10280 bytes with no header.
#include "mfc/afx.h"

#include <cstdint>

class CSlotFile {
public:
    enum { kSlotCount = 10, kTextSize = 1024 };

    // Every slot starts as -1 and " ".
    CSlotFile();
    virtual ~CSlotFile() = default;

    void SetPath(CString path) { m_path = path; }
    // Stores the value and the text (at most 1023 characters); FALSE for an
    // index outside 0 to 9, which changes nothing.
    BOOL SetSlot(int index, int value, const char* text);
    // Copies the slot's value and text (up to kTextSize bytes with the NUL);
    // FALSE when no path is set or the index is outside 0 to 9.
    BOOL GetSlot(int index, int* value, char* text) const;
    // FALSE when the path is empty, the file cannot be opened or is shorter than
    // the slots; the slots change only after a whole read.
    BOOL Load();
    // FALSE when the path is empty or the file cannot be written whole.
    BOOL Save();

private:
    struct Slot {
        int32_t value;
        char text[kTextSize];
    };
    static_assert(sizeof(Slot) == 1028);

    Slot m_slots[kSlotCount];
    CString m_path;
};

#pragma once
// Row tables: a DIB locked for the table's lifetime, its rows in picture order
// (entry 0 is the top row). The codecs reach the pixels through them.
#include <vector>

#include "image/dib_image.h"

class CDibRowLock {
public:
    virtual ~CDibRowLock();
    CDibRowLock(const CDibRowLock&) = delete;
    CDibRowLock& operator=(const CDibRowLock&) = delete;

    // No rows when the DIB is missing or its rows do not fit its block.
    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    int GetStride() const { return m_stride; }
    BYTE* operator[](int row) const { return m_rows[static_cast<size_t>(row)]; }

protected:
    CDibRowLock() = default;
    // Locks the block and lists `height` rows of `width` pixels of `bitCount` bits
    // (a negative height: a top-down DIB).
    void Lock(HGLOBAL dib, LONG width, LONG height, int bitCount);
    // Locks a bare DIB with its own width and height, rows of `bitCount` bits.
    void LockHandle(HGLOBAL dib, int bitCount);

private:
    HGLOBAL m_hDib = nullptr;
    std::vector<BYTE*> m_rows;
    int m_stride = 0;
};

class CDibRowLock24 : public CDibRowLock {
public:
    explicit CDibRowLock24(const CDibImage& image);
    explicit CDibRowLock24(HGLOBAL dib);
};

class CDibRowLock8 : public CDibRowLock {
public:
    explicit CDibRowLock8(const CDibImage& image);
    explicit CDibRowLock8(HGLOBAL dib);
};

// A row table that carries one number and no rows.
class CDibRowLockTag : public CDibRowLock {
public:
    explicit CDibRowLockTag(int value) : m_value(value) {}
    int GetValue() const { return m_value; }

private:
    int m_value;
};

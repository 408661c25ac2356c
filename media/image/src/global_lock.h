/*
 * Locks a global block for the lifetime of an object and hands out its memory; a null block or a
 * failed lock gives a null pointer and is not unlocked.
 */
#pragma once
// A global block locked for one scope.
#include "win32/global.h"

namespace image::detail {

class GlobalLockScope {
public:
    explicit GlobalLockScope(HGLOBAL block) : m_block(block), m_data(block ? GlobalLock(block) : nullptr) {}
    ~GlobalLockScope() {
        if (m_data) GlobalUnlock(m_block);
    }
    // A copy would unlock the same block a second time.
    GlobalLockScope(const GlobalLockScope&) = delete;
    GlobalLockScope& operator=(const GlobalLockScope&) = delete;

    void* get() const { return m_data; }
    BYTE* bytes() const { return static_cast<BYTE*>(m_data); }
    explicit operator bool() const { return m_data != nullptr; }

private:
    HGLOBAL m_block;
    void* m_data;
};

}  // namespace image::detail

// Global memory blocks. Every block is listed by its handle; a moveable block's handle
// is the address of its entry, which never equals any block's data address.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "win32/error.h"
#include "win32/global.h"

namespace {

// Hands out heap blocks and tracks them in two maps under one mutex, from handle to Block and from
// data address back to handle. GlobalAlloc adds a block to both maps, GlobalReAlloc changes the
// keys when the data or the handle changes, and GlobalFree removes both entries before the memory
// is released. Calls that take a handle go through WithBlock, which looks it up and works on the
// block while holding the lock. A fixed block's handle is its data address, so growing one can
// change its handle.
struct Block {
    void* data = nullptr;
    // The size last asked for, which may be less than what is allocated: 0 for an empty block, or
    // the smaller figure after a shrink.
    SIZE_T size = 0;
    bool moveable = false;
    // Counted for moveable blocks only; above zero, the data must not move.
    UINT locks = 0;
};

constexpr UINT kKnownFlags = GMEM_MOVEABLE | GMEM_NOCOMPACT | GMEM_NODISCARD | GMEM_ZEROINIT | GMEM_MODIFY |
                             GMEM_DISCARDABLE | GMEM_NOT_BANKED | GMEM_SHARE;

// Both maps change together under `lock`; an entry in one without the other would break
// GlobalHandle or a later free.
struct Table {
    std::mutex lock;
    std::unordered_map<void*, Block*> byHandle;
    std::unordered_map<void*, void*> handleOfData;
};

Table& Blocks() {
    static Table* table = new Table;  // outlives static destructors that free blocks
    return *table;
}

// The caller must hold the table's lock, and the pointer is good only while the block stays
// listed.
Block* FindLocked(Table& t, HGLOBAL handle) {
    auto it = t.byHandle.find(handle);
    return it == t.byHandle.end() ? nullptr : it->second;
}

// Runs `use` on the block of `handle` under the table's lock; an unknown handle
// sets ERROR_INVALID_HANDLE and gives `unknown`.
template <typename R, typename Use>
R WithBlock(HGLOBAL handle, R unknown, Use use) {
    Table& t = Blocks();
    // The mutex is not recursive and stays held while `use` runs, so `use` must not call back into
    // the Global functions.
    std::lock_guard<std::mutex> guard(t.lock);
    Block* block = FindLocked(t, handle);
    if (block == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return unknown;
    }
    return use(t, *block);
}

// Larger requests fail as out of memory without asking the allocator.
constexpr SIZE_T kLargestBlock = SIZE_T{1} << 40;

// Data of at least one byte, so that even an empty block has a distinct address.
void* AllocData(SIZE_T bytes, bool zero) {
    if (bytes > kLargestBlock) return nullptr;
    // malloc(0) may return null, which the callers would take for lack of memory.
    SIZE_T n = bytes == 0 ? 1 : bytes;
    return zero ? std::calloc(n, 1) : std::malloc(n);
}

}  // namespace

extern "C" {

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
    if ((uFlags & ~kKnownFlags) != 0 || (uFlags & GMEM_MODIFY) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    void* data = AllocData(dwBytes, (uFlags & GMEM_ZEROINIT) != 0);
    if (data == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto* block = new Block{data, dwBytes, (uFlags & GMEM_MOVEABLE) != 0, 0};
    // Freeing and resizing rely on this choice: the Block's address survives a move of the data,
    // the data address does not.
    void* handle = block->moveable ? static_cast<void*>(block) : data;
    Table& t = Blocks();
    std::lock_guard<std::mutex> guard(t.lock);
    t.byHandle[handle] = block;
    t.handleOfData[data] = handle;
    return handle;
}

HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags) {
    return WithBlock<HGLOBAL>(hMem, nullptr, [&](Table& t, Block& block) -> HGLOBAL {
        if ((uFlags & GMEM_MODIFY) != 0) {
            // Only the fixed-to-moveable change has a meaning here.
            if ((uFlags & GMEM_MOVEABLE) != 0 && !block.moveable) {
                // The block is listed anew under its own address. The old handle stops working,
                // though the data stays in place, so the caller must go on with the returned one.
                t.byHandle.erase(hMem);
                block.moveable = true;
                t.byHandle[&block] = &block;
                t.handleOfData[block.data] = &block;
                return &block;
            }
            return hMem;
        }
        // A locked moveable block must stay put because callers hold its address; a fixed one
        // moves only if this call passes GMEM_MOVEABLE.
        bool mayMove = block.moveable ? block.locks == 0 : (uFlags & GMEM_MOVEABLE) != 0;
        void* data = block.data;
        if (dwBytes > block.size) {
            if (!mayMove) {
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                return nullptr;
            }
            // When realloc fails the old data is untouched and the block is still listed, so the
            // caller keeps a working handle.
            data = dwBytes > kLargestBlock ? nullptr : std::realloc(block.data, dwBytes);
            if (data == nullptr) {
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                return nullptr;
            }
            // Only the added tail is cleared, which needs the old size: growing from 100 to 150
            // clears bytes 100 to 149.
            if ((uFlags & GMEM_ZEROINIT) != 0)
                std::memset(static_cast<char*>(data) + block.size, 0, dwBytes - block.size);
        }
        // Shrinking keeps the data where it is.
        void* oldHandle = hMem;
        // Must come before block.data is replaced, since the map is keyed by the old address.
        t.handleOfData.erase(block.data);
        block.data = data;
        block.size = dwBytes;
        // A moveable block keeps its handle; a fixed one takes the new data address as its handle.
        void* handle = block.moveable ? static_cast<void*>(&block) : data;
        if (handle != oldHandle) {
            t.byHandle.erase(oldHandle);
            t.byHandle[handle] = &block;
        }
        t.handleOfData[data] = handle;
        return handle;
    });
}

LPVOID GlobalLock(HGLOBAL hMem) {
    return WithBlock<LPVOID>(hMem, nullptr, [](Table&, Block& block) {
        // The count stops at GMEM_LOCKCOUNT, so it fits the mask GlobalFlags applies.
        if (block.moveable && block.locks < GMEM_LOCKCOUNT) ++block.locks;
        return block.data;
    });
}

BOOL GlobalUnlock(HGLOBAL hMem) {
    return WithBlock<BOOL>(hMem, FALSE, [](Table&, Block& block) -> BOOL {
        if (!block.moveable) return TRUE;  // fixed blocks are never counted
        if (block.locks == 0) {
            SetLastError(ERROR_NOT_LOCKED);
            return FALSE;
        }
        // With two locks held, the first unlock returns TRUE and the second FALSE with NO_ERROR; a
        // third gives FALSE with ERROR_NOT_LOCKED. Callers need the last error to tell the last
        // two apart.
        if (--block.locks > 0) return TRUE;
        SetLastError(NO_ERROR);
        return FALSE;
    });
}

HGLOBAL GlobalFree(HGLOBAL hMem) {
    if (hMem == nullptr) return nullptr;
    // Unlisting under the lock means no other thread can find the block by the time it is freed
    // below. Outstanding locks do not prevent this.
    Block* block = WithBlock<Block*>(hMem, nullptr, [&](Table& t, Block& b) {
        t.byHandle.erase(hMem);
        t.handleOfData.erase(b.data);
        return &b;
    });
    if (block == nullptr) return hMem;
    std::free(block->data);
    delete block;
    return nullptr;
}

SIZE_T GlobalSize(HGLOBAL hMem) {
    // Zero means either an empty block or an unknown handle; only the latter sets the last error.
    return WithBlock<SIZE_T>(hMem, 0, [](Table&, Block& block) { return block.size; });
}

HGLOBAL GlobalHandle(LPCVOID pMem) {
    Table& t = Blocks();
    std::lock_guard<std::mutex> guard(t.lock);
    // Only the exact start of a block's data is found, not an address inside it.
    auto it = t.handleOfData.find(const_cast<void*>(pMem));
    if (it == t.handleOfData.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return it->second;
}

UINT GlobalFlags(HGLOBAL hMem) {
    return WithBlock<UINT>(hMem, GMEM_INVALID_HANDLE,
                           [](Table&, Block& block) { return block.locks & GMEM_LOCKCOUNT; });
}

}  // extern "C"

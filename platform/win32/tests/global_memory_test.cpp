/*
 * Checks the global memory calls: allocation, locking, resizing and freeing, for fixed blocks,
 * whose handle is the data address, and moveable ones, whose handle stands apart from the data.
 * Data of a moveable block is reached through GlobalLock, and its lock count decides whether the
 * block may move when resized. Several tests check that bad or stale handles are refused with a
 * result the caller can test.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "win32/windows.h"

TEST(GlobalMemory, ZeroInitFlagsClearTheBlock) {
    // GHND asks for a moveable block and GPTR for a fixed one, both zeroed, so the clearing is
    // checked for the two kinds.
    for (UINT flags : {GHND, GPTR}) {
        SCOPED_TRACE(flags);
        HGLOBAL block = GlobalAlloc(flags, 64);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(GlobalSize(block), 64u);
        auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
        ASSERT_NE(bytes, nullptr);
        for (int i = 0; i < 64; ++i) EXPECT_EQ(bytes[i], 0) << i;
        GlobalUnlock(block);
        EXPECT_EQ(GlobalFree(block), nullptr);
    }
}

TEST(GlobalMemory, FixedHandleIsItsAddressAndMoveableIsNot) {
    HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 16);
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(GlobalLock(fixed), fixed);
    EXPECT_EQ(GlobalHandle(fixed), fixed);

    HGLOBAL moveable = GlobalAlloc(GMEM_MOVEABLE, 16);
    ASSERT_NE(moveable, nullptr);
    void* data = GlobalLock(moveable);
    ASSERT_NE(data, nullptr);
    EXPECT_NE(data, moveable);
    // GlobalHandle goes the other way, from the locked data address back to the handle.
    EXPECT_EQ(GlobalHandle(data), moveable);
    GlobalUnlock(moveable);
    GlobalFree(moveable);
    GlobalFree(fixed);
}

TEST(GlobalMemory, MoveableLocksAreCounted) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 8);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 0u);
    void* first = GlobalLock(block);
    void* second = GlobalLock(block);
    EXPECT_EQ(first, second);
    EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 2u);

    // The count goes from 2 to 1, and TRUE means it's still locked. The next call takes it to 0
    // and returns FALSE, which isn't a failure, so NO_ERROR has to tell it apart from the third
    // call, which finds nothing to unlock.
    EXPECT_TRUE(GlobalUnlock(block));  // still locked once
    // Puts in a different code first, so the NO_ERROR below must come from GlobalUnlock itself.
    SetLastError(ERROR_GEN_FAILURE);
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
    GlobalFree(block);
}

TEST(GlobalMemory, DataSurvivesUnlockAndRelock) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 6);
    // Six bytes take in the terminator, which EXPECT_STREQ relies on after the relock.
    std::memcpy(GlobalLock(block), "hello", 6);
    GlobalUnlock(block);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(block)), "hello");
    GlobalUnlock(block);
    GlobalFree(block);
}

TEST(GlobalMemory, InvalidAndFreedHandlesAreRefused) {
    int local = 0;
    // A real address that GlobalAlloc never returned, so the calls must recognize it as foreign.
    HGLOBAL bogus = &local;
    SetLastError(0);
    EXPECT_EQ(GlobalLock(bogus), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GlobalSize(bogus), 0u);
    EXPECT_EQ(GlobalFree(bogus), bogus);  // failure hands the handle back
    EXPECT_EQ(GlobalFlags(bogus), static_cast<UINT>(GMEM_INVALID_HANDLE));
    EXPECT_EQ(GlobalFree(nullptr), nullptr);

    HGLOBAL block = GlobalAlloc(GHND, 4);
    ASSERT_EQ(GlobalFree(block), nullptr);
    EXPECT_EQ(GlobalLock(block), nullptr);
    EXPECT_EQ(GlobalFree(block), block);  // a second free is caught, not a double free
}

TEST(GlobalMemory, UnknownFlagsAndHugeSizesFail) {
    EXPECT_EQ(GlobalAlloc(0x80000000u, 4), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // Half of the largest SIZE_T is a well-formed size that can't be met, so it fails for lack of
    // memory and not as a bad parameter.
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(-1) / 2), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
}

TEST(GlobalMemory, EmptyBlockIsValid) {
    HGLOBAL block = GlobalAlloc(GHND, 0);
    ASSERT_NE(block, nullptr);
    // A size of 0 is also what GlobalSize gives for a bad handle, so the handle check above is
    // what shows the block exists.
    EXPECT_EQ(GlobalSize(block), 0u);
    EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(GlobalMemory, ReAllocGrowsZeroFillsAndKeepsData) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
    std::memcpy(GlobalLock(block), "abcd", 4);
    GlobalUnlock(block);
    HGLOBAL grown = GlobalReAlloc(block, 4096, GMEM_ZEROINIT);
    ASSERT_EQ(grown, block);  // a moveable handle stays the same
    EXPECT_EQ(GlobalSize(grown), 4096u);
    auto* bytes = static_cast<const char*>(GlobalLock(grown));
    EXPECT_EQ(std::memcmp(bytes, "abcd", 4), 0);
    // The first 4 bytes are kept, and GMEM_ZEROINIT covers the added ones, from 4 to 4095.
    for (int i = 4; i < 4096; ++i) ASSERT_EQ(bytes[i], 0) << i;
    GlobalUnlock(grown);
    GlobalFree(grown);
}

TEST(GlobalMemory, ReAllocNeverMovesDataSomeoneHolds) {
    HGLOBAL moveable = GlobalAlloc(GMEM_MOVEABLE, 4);
    ASSERT_NE(GlobalLock(moveable), nullptr);
    EXPECT_EQ(GlobalReAlloc(moveable, 1 << 20, 0), nullptr);  // locked: may not move
    EXPECT_EQ(GlobalReAlloc(moveable, 2, 0), moveable);       // shrinking stays in place
    EXPECT_EQ(GlobalSize(moveable), 2u);
    GlobalUnlock(moveable);
    GlobalFree(moveable);

    HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 4);
    // A fixed block may not move either, since its handle is its address and callers may hold it.
    // The refused call leaves the block usable for the next one.
    EXPECT_EQ(GlobalReAlloc(fixed, 1 << 20, 0), nullptr);
    // GMEM_MOVEABLE here permits the move without changing the kind of block. The handle may
    // change, so from now on moved is the one to use and free.
    HGLOBAL moved = GlobalReAlloc(fixed, 1 << 20, GMEM_MOVEABLE);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(GlobalSize(moved), static_cast<SIZE_T>(1 << 20));
    EXPECT_EQ(GlobalLock(moved), moved);  // still a fixed block: its handle is its address
    GlobalFree(moved);
}

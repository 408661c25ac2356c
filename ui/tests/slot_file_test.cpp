// The slot file: the bytes a new file holds, a round trip, short and missing
// files, and indexes outside the ten slots.
#include <gtest/gtest.h>

#include "testing/temp_dir.h"
#include "ui/slot_file.h"

#include <cstring>
#include <string>

namespace {

using testing_support::TempDir;

// Builds the 1028 bytes one slot takes in the file: the value in its first four bytes, then a
// 1024-byte text field padded with zeros. The text must fit that field, because memcpy does not
// check.
std::string Record(int32_t value, const std::string& text) {
    std::string bytes(1028, '\0');
    std::memcpy(bytes.data(), &value, 4);
    std::memcpy(bytes.data() + 4, text.data(), text.size());
    return bytes;
}

class SlotFile : public testing_support::TempDirTest {};

TEST_F(SlotFile, ANewFileHoldsTenEmptySlots) {
    CSlotFile slots;
    slots.SetPath(tmp.file("slots.dat").c_str());
    ASSERT_TRUE(slots.Save());
    std::string expected;
    // A slot that was never set is stored as -1 and a single space, not as zeros.
    for (int i = 0; i < 10; ++i) expected += Record(-1, " ");
    EXPECT_EQ(TempDir::ReadFile(tmp.file("slots.dat")), expected);
}

TEST_F(SlotFile, SlotsComeBackFromTheFileWithZerosAfterEachText) {
    CSlotFile written;
    written.SetPath(tmp.file("slots.dat").c_str());
    // The longer text goes in first, so that any tail of it surviving the shorter "first" would
    // show in the bytes.
    ASSERT_TRUE(written.SetSlot(0, 7, "a long text that is replaced"));
    ASSERT_TRUE(written.SetSlot(0, 42, "first"));
    // Of the 2000 letters 1023 are kept, which leaves the last byte of the field for the
    // terminating zero.
    ASSERT_TRUE(written.SetSlot(9, -5, std::string(2000, 'z').c_str()));
    ASSERT_TRUE(written.Save());
    const std::string bytes = TempDir::ReadFile(tmp.file("slots.dat"));
    ASSERT_EQ(bytes.size(), 10280u);
    EXPECT_EQ(bytes.substr(0, 1028), Record(42, "first")) << "nothing of the older text is left";
    // Slot 9 starts at byte 9252, and substr without a length runs to the end, so stray bytes
    // after it would fail too.
    EXPECT_EQ(bytes.substr(9 * 1028), Record(-5, std::string(1023, 'z')));

    CSlotFile read;
    read.SetPath(tmp.file("slots.dat").c_str());
    ASSERT_TRUE(read.Load());
    int value = 0;
    char text[1024];
    ASSERT_TRUE(read.GetSlot(0, &value, text));
    EXPECT_EQ(value, 42);
    EXPECT_STREQ(text, "first");
    ASSERT_TRUE(read.GetSlot(9, &value, text));
    EXPECT_EQ(value, -5);
    EXPECT_EQ(std::string(text), std::string(1023, 'z'));
    ASSERT_TRUE(read.GetSlot(4, &value, text));
    EXPECT_EQ(value, -1);
    EXPECT_STREQ(text, " ");
}

TEST_F(SlotFile, ShortOrMissingFilesLeaveTheSlotsAlone) {
    CSlotFile slots;
    slots.SetPath(tmp.file("short.dat").c_str());
    slots.SetSlot(0, 3, "kept");
    // These 1528 bytes hold a complete first record, so a Load that stored records as it read them
    // would turn slot 0 into 99.
    TempDir::WriteFile(tmp.file("short.dat"), Record(99, "half") + std::string(500, 'x'));
    EXPECT_FALSE(slots.Load());
    slots.SetPath(tmp.file("missing.dat").c_str());
    EXPECT_FALSE(slots.Load());
    int value = 0;
    char text[1024];
    ASSERT_TRUE(slots.GetSlot(0, &value, text));
    EXPECT_EQ(value, 3);
    EXPECT_STREQ(text, "kept");

    slots.SetPath(tmp.file("no-such-folder/slots.dat").c_str());
    EXPECT_FALSE(slots.Save());
}

TEST_F(SlotFile, WithoutAPathOrOutsideTheSlotsNothingIsDone) {
    CSlotFile slots;
    int value = 12345;
    char text[1024] = "untouched";
    // Setting a slot works in memory without a path, while reading one back is refused until a
    // path is set.
    EXPECT_TRUE(slots.SetSlot(2, 8, "set"));
    EXPECT_FALSE(slots.GetSlot(2, &value, text)) << "no path yet";
    EXPECT_FALSE(slots.Load());
    EXPECT_FALSE(slots.Save());
    for (int index : {-1, 10, 1 << 20}) {
        SCOPED_TRACE(index);
        EXPECT_FALSE(slots.SetSlot(index, 1, "outside"));
    }
    slots.SetPath(tmp.file("slots.dat").c_str());
    EXPECT_FALSE(slots.GetSlot(10, &value, text));
    // Both refused reads, the one without a path and the one at index 10, must leave the caller's
    // variables as they were.
    EXPECT_EQ(value, 12345);
    EXPECT_STREQ(text, "untouched");
    ASSERT_TRUE(slots.Save());
    EXPECT_EQ(TempDir::ReadFile(tmp.file("slots.dat")).size(), 10280u);
}

}  // namespace

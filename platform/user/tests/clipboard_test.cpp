// The clipboard: formats put and read back, text in both widths, private
// formats by name, and the rules of opening.
#include "ui_fixture.h"

#include <cstring>
#include <string>

namespace {

// Clipboard data must be in movable global memory, which is locked only while it is filled. A
// successful SetClipboardData takes the block over, so callers free it only when the call was
// refused.
HGLOBAL Block(const void* bytes, size_t size) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(h), bytes, size);
    GlobalUnlock(h);
    return h;
}

// The length comes from the block and not from a terminator, so embedded and closing zeros take
// part in the comparison. A null handle gives a readable word instead of a crash.
std::string Bytes(HANDLE h) {
    if (!h) return "(none)";
    std::string out(static_cast<const char*>(GlobalLock(h)), GlobalSize(h));
    GlobalUnlock(h);
    return out;
}

TEST(Clipboard, RegisteredFormatsAreNumberedByNameRegardlessOfCase) {
    UINT files = RegisterClipboardFormat("KavrionFiles");
    // Registered formats are numbered from 0xC000 up, clear of the predefined ones.
    EXPECT_GE(files, 0xC000u);
    EXPECT_EQ(RegisterClipboardFormat("kavrionfiles"), files);
    UINT control = RegisterClipboardFormat("KavrionControl");
    EXPECT_NE(control, files);
    char name[32];
    EXPECT_EQ(GetClipboardFormatName(files, name, sizeof name), 12);
    EXPECT_STREQ(name, "KavrionFiles");
    // The count leaves out the terminator: a buffer of 5 holds 4 characters and the zero.
    EXPECT_EQ(GetClipboardFormatName(files, name, 5), 4);
    EXPECT_STREQ(name, "Kavr");
    // A predefined format has no registered name to return.
    EXPECT_EQ(GetClipboardFormatName(CF_TEXT, name, sizeof name), 0);
    EXPECT_EQ(RegisterClipboardFormat(""), 0u);
    EXPECT_EQ(RegisterClipboardFormat(nullptr), 0u);
}

TEST(Clipboard, WhatIsPutIsReadBackWithTextInBothWidths) {
    UINT control = RegisterClipboardFormat("KavrionControl");
    // The explicit length is needed because the second byte is zero and would otherwise end the
    // string.
    const std::string privateBytes("\x10\x00\x20\x00\xFE", 5);
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    HGLOBAL text = Block("caf\xC3\xA9", 6);
    EXPECT_EQ(SetClipboardData(CF_TEXT, text), text);
    EXPECT_NE(SetClipboardData(control, Block(privateBytes.data(), privateBytes.size())), nullptr);
    ASSERT_TRUE(CloseClipboard());

    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    // Only CF_TEXT was put; the wide form is derived from it.
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_TRUE(IsClipboardFormatAvailable(control));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_HDROP));

    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(Bytes(GetClipboardData(CF_TEXT)), std::string("caf\xC3\xA9", 6));
    EXPECT_EQ(Bytes(GetClipboardData(control)), privateBytes);
    // Four characters and a terminator of two bytes each make 10 bytes, while the narrow form
    // takes 6 because its last letter needs two.
    std::u16string wide(u"caf\u00e9");
    EXPECT_EQ(Bytes(GetClipboardData(CF_UNICODETEXT)),
              std::string(reinterpret_cast<const char*>(wide.c_str()), (wide.size() + 1) * 2));
    EXPECT_EQ(GetClipboardData(CF_HDROP), nullptr);

    // Emptying frees everything and makes the opener the owner.
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    ASSERT_TRUE(CloseClipboard());
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
}

TEST(Clipboard, NothingWithoutOpening) {
    HGLOBAL text = Block("x", 2);
    EXPECT_EQ(SetClipboardData(CF_TEXT, text), nullptr);
    // The refused block still belongs to the test.
    GlobalFree(text);
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    EXPECT_FALSE(CloseClipboard());
    EXPECT_FALSE(EmptyClipboard());

    // A file list goes on the clipboard as it is.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    std::string block(20, '\0');
    // The 20-byte header begins with the offset of the file list, here 20, right behind the
    // header. Its other fields stay zero, which marks the names as narrow. One zero ends the path
    // and a second ends the list.
    block[0] = 20;
    block += std::string("/v/a.mpg\0\0", 10);
    SetClipboardData(CF_HDROP, Block(block.data(), block.size()));
    CloseClipboard();
    ASSERT_TRUE(OpenClipboard(nullptr));
    HDROP drop = reinterpret_cast<HDROP>(GetClipboardData(CF_HDROP));
    char path[MAX_PATH];
    // This index asks for the number of files instead of a name.
    ASSERT_EQ(DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0), 1u);
    DragQueryFile(drop, 0, path, sizeof path);
    EXPECT_STREQ(path, "/v/a.mpg");
    EmptyClipboard();
    CloseClipboard();
}

}  // namespace

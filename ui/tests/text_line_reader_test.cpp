/*
 * Writes byte strings to a file, reads them back through CTextLineReader and compares the lines
 * delivered. ReadLine and ReadLineStripComments share one harness, which takes the method to call
 * as a member pointer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/temp_dir.h"
#include "ui/text_line_reader.h"

namespace {

using Lines = std::vector<std::string>;

class TextLineReaderTest : public testing_support::TempDirTest {
protected:
    template <typename ReadFn>
    Lines ReadAll(const std::string& bytes, ReadFn read) {
        std::string path = tmp.file("lines.txt");
        testing_support::TempDir::WriteFile(path, bytes);
        CFile file;
        EXPECT_TRUE(file.Open(path.c_str(), CFile::modeRead));
        CTextLineReader reader(&file);
        Lines lines;
        CString line;
        while ((reader.*read)(line)) lines.emplace_back(static_cast<LPCSTR>(line));
        // A reader that started over or repeated its last line after the end would be caught here.
        EXPECT_FALSE((reader.*read)(line));  // stays at the end
        return lines;
    }
};

struct LineCase {
    std::string bytes;
    Lines expected;
};

}  // namespace

TEST_F(TextLineReaderTest, ReadLine) {
    // A CR or a zero byte ends a line and LF is dropped, so a lone LF after the last CR adds no
    // line.
    const LineCase cases[] = {
        {"a\r\nb", {"a", "b"}},  // the unterminated last line is delivered
        {"a\nb\r", {"ab"}},      // LF alone does not end a line
        {std::string("a\0b\r", 4), {"a", "b"}},
        {"", {}},
        {"a\r\n", {"a"}},
        {"\r\r", {"", ""}},
        {"[Capture]\r\nKEY=v=w\r\n\n", {"[Capture]", "KEY=v=w"}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(ReadAll(c.bytes, &CTextLineReader::ReadLine), c.expected);
    }
}

TEST_F(TextLineReaderTest, ReadLineStripComments) {
    // A block comment may span lines: the line that opens it is delivered up to the comment, even
    // when empty, and lines wholly inside are left out. A block opener after // does not count.
    const LineCase cases[] = {
        {"a // note\rb\r", {"a ", "b"}},
        {"x /* c */ y\r", {"x  y"}},
        {"x /* open\rstill\rclosed */ z\r", {"x ", " z"}},
        {"p /* one */ q /* two */\r", {"p  q "}},
        {"u // not /* a block\rv\r", {"u ", "v"}},
        {"/* never closed\rinside\r", {""}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(ReadAll(c.bytes, &CTextLineReader::ReadLineStripComments), c.expected);
    }
}

/*
 * Exercises CFile, CStdioFile and CFileFind on real files in the temporary folder that the fixture
 * supplies as tmp. The tests put bytes in place, through the classes or directly with
 * TempDir::WriteFile, and then check lengths, positions, text and failures. The inner blocks
 * matter: a file object has to be destroyed, and so closed, before its path is opened afresh or
 * read back from disk. Failures show in two forms, a FALSE result from Open, GetStatus and
 * FindFile, and a thrown CFileException from the constructor, Seek and Remove.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "mfc/afx.h"
#include "testing/temp_dir.h"

namespace {

using testing_support::TempDir;
using FileTest = testing_support::TempDirTest;

TEST_F(FileTest, OpenFailureFillsExceptionAndConstructorThrows) {
    // The folder "none" is not created, so the path itself is bad; that is what separates badPath
    // here from fileNotFound for "absent.bin", whose folder exists.
    const std::string missing = tmp.file("none/x.bin");
    CFile f;
    CFileException e;
    EXPECT_FALSE(f.Open(missing.c_str(), CFile::modeRead | CFile::shareDenyNone, &e));
    EXPECT_EQ(e.m_cause, CFileException::badPath);
    EXPECT_EQ(e.m_lOsError, static_cast<LONG>(ERROR_PATH_NOT_FOUND));
    EXPECT_STREQ(e.m_strFileName, missing.c_str());
    // The same exception object goes in again, so this failure has to replace the cause left by
    // the one before.
    EXPECT_FALSE(f.Open(tmp.file("absent.bin").c_str(), CFile::modeRead, &e));
    EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
    char text[256];
    EXPECT_TRUE(e.GetErrorMessage(text, sizeof text));
    EXPECT_NE(std::string(text).find("absent.bin was not found"), std::string::npos) << text;
    EXPECT_FALSE(f.Open(tmp.file("absent.bin").c_str(), CFile::modeRead));  // no exception object: still FALSE

    // Starts at a value that is no expected cause, so a constructor that failed to throw would be
    // noticed.
    int cause = -1;
    TRY { CFile g(tmp.file("absent.bin").c_str(), CFile::modeRead); }
    CATCH(CFileException, ex) { cause = ex->m_cause; }
    END_CATCH
    EXPECT_EQ(cause, CFileException::fileNotFound);
}

TEST_F(FileTest, CreateTruncateAndNoTruncate) {
    const std::string path = tmp.file("a.bin");
    {
        CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        f.Write("hello world", 11);
        EXPECT_EQ(f.GetLength(), 11u);
        EXPECT_STREQ(f.GetFileName(), "a.bin");
        EXPECT_STREQ(f.GetFileTitle(), "a");
        EXPECT_STREQ(f.GetFilePath(), path.c_str());
    }
    {
        // modeNoTruncate is what keeps the 11 bytes; modeCreate without it empties the file, as
        // the third block shows.
        CFile f(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite);
        EXPECT_EQ(f.GetLength(), 11u);
        f.SeekToEnd();
        f.Write("!", 1);
        f.SeekToBegin();
        // Read stores bytes without a terminator. The zeroed buffer is larger than the 12 bytes
        // available, so the string comparison below still finds an end.
        char buf[32] = {};
        EXPECT_EQ(f.Read(buf, sizeof buf), 12u);
        EXPECT_STREQ(buf, "hello world!");
        EXPECT_EQ(f.Read(buf, sizeof buf), 0u);  // at the end
        // Cuts 12 bytes to 5, which also leaves the next block something to truncate.
        f.SetLength(5);
        EXPECT_EQ(f.GetLength(), 5u);
    }
    {
        CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite);  // truncates
        EXPECT_EQ(f.GetLength(), 0u);
    }
    CFileStatus st;
    ASSERT_TRUE(CFile::GetStatus(path.c_str(), st));
    EXPECT_EQ(st.m_size, 0u);
    EXPECT_STREQ(st.m_szFullName, path.c_str());
    EXPECT_GT(st.m_mtime.GetTime(), 0);
    EXPECT_FALSE(CFile::GetStatus(tmp.file("absent").c_str(), st));

    CFile::Rename(path.c_str(), tmp.file("b.bin").c_str());
    EXPECT_FALSE(CFile::GetStatus(path.c_str(), st));
    CFile::Remove(tmp.file("b.bin").c_str());
    bool thrown = false;
    try {
        // The same removal a second time: the file is gone now, so the call must throw.
        CFile::Remove(tmp.file("b.bin").c_str());
    } catch (CFileException* e) {
        thrown = e->m_cause == CFileException::fileNotFound;
        // A plain catch, unlike the CATCH macro, leaves the exception to the handler, which must
        // free it with Delete.
        e->Delete();
    }
    EXPECT_TRUE(thrown);
}

TEST_F(FileTest, OpenOnOpenObjectOpensTheNewFile) {
    TempDir::WriteFile(tmp.file("a"), "AAA");
    TempDir::WriteFile(tmp.file("b"), "B");
    CStdioFile f;
    ASSERT_TRUE(f.Open(tmp.file("a").c_str(), CFile::modeRead));
    CString line;
    ASSERT_TRUE(f.ReadString(line));
    // No Close comes first. Open has to let go of the first file and of any text buffered from it,
    // or the length and the next line would still be those of "a".
    ASSERT_TRUE(f.Open(tmp.file("b").c_str(), CFile::modeRead));
    EXPECT_EQ(f.GetLength(), 1u);
    ASSERT_TRUE(f.ReadString(line));
    EXPECT_STREQ(line, "B");
    EXPECT_FALSE(f.Open("", CFile::modeRead));
    // A failed Open has still given up the file held before: the object ends closed, not attached
    // to "b".
    EXPECT_EQ(f.m_hFile, CFile::hFileNull);
}

TEST_F(FileTest, SeekAndLengthPastFourGiB) {
    const std::string path = tmp.file("big.bin");
    // The value is 5368709243, above 4294967296; an offset cut to 32 bits would come out as
    // 1073741947.
    const ULONGLONG far = (5ull << 30) + 123;  // 5 GiB and a bit: a sparse file
    {
        CFile f(path.c_str(), CFile::modeCreate | CFile::modeReadWrite);
        EXPECT_EQ(f.Seek(static_cast<LONGLONG>(far), CFile::begin), far);
        // Seeking beyond the end does not lengthen the file, the write does: one byte at offset
        // far makes the length far + 1.
        f.Write("Z", 1);
        EXPECT_EQ(f.GetLength(), far + 1);
        EXPECT_EQ(f.GetPosition(), far + 1);
        // From far + 1 back two is far - 1, the last byte of the gap. The read then covers one
        // unwritten byte, which is zero, and the 'Z' at far.
        EXPECT_EQ(f.Seek(-2, CFile::current), far - 1);
        // Preset to 'x' so that the zero must come from the file.
        char two[2] = {'x', 'x'};
        EXPECT_EQ(f.Read(two, 2), 2u);
        EXPECT_EQ(two[0], '\0');
        EXPECT_EQ(two[1], 'Z');
        EXPECT_EQ(f.Seek(-1, CFile::end), far);
    }
    CFileStatus st;
    ASSERT_TRUE(CFile::GetStatus(path.c_str(), st));
    EXPECT_EQ(st.m_size, far + 1);

    CFileFind find;
    ASSERT_TRUE(find.FindFile(path.c_str()));
    // The details of a match are available only after FindNextFile has stepped onto it. The result
    // is ignored because it only tells whether another match follows.
    find.FindNextFile();
    EXPECT_EQ(find.GetLength(), far + 1);

    // A seek before the start fails with an exception and leaves the position.
    CFile f(path.c_str(), CFile::modeRead);
    f.Seek(10, CFile::begin);
    bool thrown = false;
    try {
        f.Seek(-20, CFile::current);
    } catch (CFileException* e) {
        thrown = true;
        e->Delete();
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(f.GetPosition(), 10u);
}

// One row: the raw bytes of the file, the type flag added to modeRead, and the strings ReadString
// should give before it returns FALSE. bytes is a std::string so that a row can hold a NUL.
struct LineCase {
    const char* name;
    std::string bytes;
    UINT flags;
    std::vector<std::string> lines;
};

TEST_F(FileTest, StdioReadStringLineEnds) {
    // In the buffer-edge row the CR is at offset 4095 and the LF at 4096, so a pair split between
    // two 4096-byte reads must still count as one line end. In the NUL row the whole line "ab\0cd"
    // is consumed though its text stops at "ab"; the next call gives "ef", not "cd".
    const LineCase cases[] = {
        {"CRLF", "one\r\ntwo\r\n", CFile::typeText, {"one", "two"}},
        {"LF", "one\ntwo\n", CFile::typeText, {"one", "two"}},
        {"last line without end", "one\r\ntwo", CFile::typeText, {"one", "two"}},
        {"last line of 128 characters", std::string(128, 'a'), CFile::typeText, {std::string(128, 'a')}},
        {"empty lines", "\n\r\n\nx", CFile::typeText, {"", "", "", "x"}},
        {"lone CR stays", "a\rb\n", CFile::typeText, {"a\rb"}},
        {"CR at buffer edge", std::string(4095, 'q') + "\r\nz", CFile::typeText, {std::string(4095, 'q'), "z"}},
        {"Ctrl+Z ends text", "one\r\n\x1Atwo\r\n", CFile::typeText, {"one"}},
        {"binary keeps CR", "one\r\ntwo", CFile::typeBinary, {"one\r", "two"}},
        {"long line", std::string(10000, 'L') + "\n", CFile::typeText, {std::string(10000, 'L')}},
        {"empty file", "", CFile::typeText, {}},
        {"NUL ends a line's text", std::string("ab\0cd\nef\n", 9), CFile::typeText, {"ab", "ef"}},
    };
    for (const LineCase& c : cases) {
        const std::string path = tmp.file("lines.txt");
        TempDir::WriteFile(path, c.bytes);
        // Destroyed at the end of each pass, before the next row overwrites the same path.
        CStdioFile f;
        ASSERT_TRUE(f.Open(path.c_str(), CFile::modeRead | c.flags)) << c.name;
        // Lines are copied by their counted length, so a CString that counted characters beyond a
        // NUL would not match.
        std::vector<std::string> got;
        CString line;
        while (f.ReadString(line)) got.emplace_back(line.GetString(), static_cast<size_t>(line.GetLength()));
        EXPECT_EQ(got, c.lines) << c.name;
        // A further call at the end must fail again and clear line, not leave the last text in it.
        EXPECT_FALSE(f.ReadString(line)) << c.name;
        EXPECT_TRUE(line.IsEmpty()) << c.name;
    }
}

TEST_F(FileTest, StdioWriteStringAndMixedAccess) {
    const std::string path = tmp.file("out.txt");
    {
        CStdioFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeText);
        f.WriteString("first\nsecond\n");
        // WriteString adds no line end of its own; text mode only turns each "\n" it is given into
        // CR LF.
        f.WriteString("third");
    }
    EXPECT_EQ(TempDir::ReadFile(path), "first\r\nsecond\r\nthird");
    {
        CStdioFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
        f.WriteString("raw\n");
    }
    EXPECT_EQ(TempDir::ReadFile(path), "raw\n");

    // Each line takes four bytes with its CR LF, so the lines start at offsets 0, 4 and 8 of 12;
    // the checks below depend on this.
    TempDir::WriteFile(path, "ab\r\ncd\r\nef\r\n");
    CStdioFile f(path.c_str(), CFile::modeReadWrite | CFile::typeText);
    CString line;
    ASSERT_TRUE(f.ReadString(line));
    EXPECT_STREQ(line, "ab");
    EXPECT_EQ(f.GetPosition(), 4u);  // the read-ahead is not counted
    // Replaces "cd" at offsets 4 and 5 and keeps the CR LF after it. If the read-ahead were not
    // undone first, the bytes would land further on.
    f.Write("XY", 2);                // writes where the caller stands
    f.SeekToBegin();
    char buf[8] = {};
    // The buffer form keeps the line end, folded to a single "\n", where the CString form drops
    // it.
    EXPECT_STREQ(f.ReadString(buf, sizeof buf), "ab\n");
    EXPECT_STREQ(f.ReadString(buf, 2), "X");  // room for one character
    // The short buffer split the line, so its remainder comes next instead of being lost.
    ASSERT_TRUE(f.ReadString(line));
    EXPECT_STREQ(line, "Y");
    // 12 - 4 = 8, the start of "ef"; the seek must also discard buffered text.
    f.Seek(-4, CFile::end);
    ASSERT_TRUE(f.ReadString(line));
    EXPECT_STREQ(line, "ef");
    EXPECT_EQ(f.ReadString(buf, sizeof buf), nullptr);

    // A binary read after a line read continues right after that line.
    TempDir::WriteFile(path, "head\n" + std::string(10000, 'b') + "tail");
    CStdioFile g(path.c_str(), CFile::modeRead | CFile::typeBinary);
    ASSERT_TRUE(g.ReadString(line));
    EXPECT_STREQ(line, "head");
    std::string rest(20000, '\0');
    // 20000 bytes are asked for and 10000 + 4 remain. Read must join what is already buffered to
    // the rest of the file without a gap or a repeat.
    EXPECT_EQ(g.Read(rest.data(), static_cast<UINT>(rest.size())), 10004u);
    // Offsets 9998 and 9999 hold the last two 'b's and "tail" starts at 10000, so one lost or
    // doubled byte would shift this text.
    EXPECT_EQ(rest.substr(9998, 6), "bbtail");
    EXPECT_EQ(g.GetPosition(), g.GetLength());
}

TEST_F(FileTest, FileFindWalksFolder) {
    TempDir::WriteFile(tmp.file("one.mpg"), "12345");
    TempDir::WriteFile(tmp.file("two.mpg"), "");
    TempDir::WriteFile(tmp.file("notes.txt"), "x");
    ASSERT_TRUE(CreateDirectory(tmp.file("sub").c_str(), nullptr));

    CFileFind find;
    std::set<std::string> names;
    // "*.*" also matches names without a dot, so "sub" is expected in the result.
    BOOL more = find.FindFile((tmp.path() + "/*.*").c_str());
    ASSERT_TRUE(more);
    EXPECT_STREQ(find.GetRoot(), (tmp.path() + "/").c_str());
    while (more) {
        // FindNextFile loads an entry and returns whether another follows. The entry is therefore
        // used even when more has just become FALSE; testing it first would lose the last one.
        more = find.FindNextFile();
        if (find.IsDots()) continue;
        names.insert(static_cast<LPCSTR>(find.GetFileName()));
        EXPECT_EQ(static_cast<size_t>(find.GetFileName().GetLength()), strlen(find.GetFileName()));
        EXPECT_STREQ(find.GetFilePath(), (tmp.path() + "/" + static_cast<LPCSTR>(find.GetFileName())).c_str());
        if (find.GetFileName() == "sub") {
            EXPECT_TRUE(find.IsDirectory());
        } else {
            EXPECT_FALSE(find.IsDirectory());
        }
        if (find.GetFileName() == "one.mpg") {
            EXPECT_EQ(find.GetLength(), 5u);
            EXPECT_STREQ(find.GetFileTitle(), "one");
            CTime written;
            EXPECT_TRUE(find.GetLastWriteTime(written));
            EXPECT_GT(written.GetTime(), 0);
        }
    }
    EXPECT_EQ(names, (std::set<std::string>{"one.mpg", "two.mpg", "notes.txt", "sub"}));

    names.clear();
    // The same object starts a new search, which must replace the finished one.
    more = find.FindFile((tmp.path() + "/*.mpg").c_str());
    while (more) {
        more = find.FindNextFile();
        names.insert(static_cast<LPCSTR>(find.GetFileName()));
    }
    EXPECT_EQ(names, (std::set<std::string>{"one.mpg", "two.mpg"}));

    EXPECT_FALSE(find.FindFile(tmp.file("absent.bin").c_str()));
    EXPECT_FALSE(find.FindNextFile());
    // After a failed search the object has no current entry, so the getters give empty values, not
    // those of the last match.
    EXPECT_STREQ(find.GetFileName(), "");
    EXPECT_EQ(find.GetLength(), 0u);
}

}  // namespace

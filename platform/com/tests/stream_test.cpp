/*
 * Runs memory streams and file streams through one shared sequence of writes, seeks, reads and
 * resizes, so that both must agree on results and positions. The sequence needs a new, empty,
 * writable stream and leaves three bytes in it, which the file test then looks for on disk.
 * Separate tests cover what differs or is special: clones, gaps and class ids in memory, and
 * names, read-only access and missing files on disk. Streams are held as raw pointers, so a test
 * that obtains one releases it itself.
 */
#include <gtest/gtest.h>
#include <string>
#include "com/com.h"
#include "testing/temp_dir.h"

namespace {

LARGE_INTEGER Offset(LONGLONG v) {
    LARGE_INTEGER li;
    li.QuadPart = v;
    return li;
}

// A failed ASSERT leaves only this function, so the caller still goes on to release the stream.
void ExerciseStream(IStream* s) {
    ULONG n = 0;
    ASSERT_EQ(s->Write("0123456789", 10, &n), S_OK);
    EXPECT_EQ(n, 10u);
    ULARGE_INTEGER pos;
    // Four back from the end of 10 bytes is position 6, which leaves 4 bytes for the read of 8
    // below.
    ASSERT_EQ(s->Seek(Offset(-4), STREAM_SEEK_END, &pos), S_OK);
    EXPECT_EQ(pos.QuadPart, 6u);
    char buf[16] = {};
    // Reading past the end returns what is there and S_FALSE.
    EXPECT_EQ(s->Read(buf, 8, &n), S_FALSE);
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(std::string(buf, 4), "6789");
    // A seek before the start fails and keeps the position.
    EXPECT_EQ(s->Seek(Offset(-11), STREAM_SEEK_END, &pos), STG_E_SEEKERROR);
    ASSERT_EQ(s->Seek(Offset(0), STREAM_SEEK_CUR, &pos), S_OK);
    EXPECT_EQ(pos.QuadPart, 10u);
    STATSTG st;
    ASSERT_EQ(s->Stat(&st, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(st.cbSize.QuadPart, 10u);
    ULARGE_INTEGER size;
    size.QuadPart = 3;
    // The position is still 10, beyond the new end, so the test rewinds before it reads the 3
    // bytes that remain.
    ASSERT_EQ(s->SetSize(size), S_OK);
    ASSERT_EQ(s->Seek(Offset(0), STREAM_SEEK_SET, nullptr), S_OK);
    EXPECT_EQ(s->Read(buf, 10, &n), S_FALSE);
    EXPECT_EQ(n, 3u);
}

TEST(MemoryStream, ReadWriteSeekAndSize) {
    IStream* s = nullptr;
    // A null handle makes the stream allocate its own memory, and TRUE frees that memory with the
    // last release.
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), S_OK);
    ExerciseStream(s);
    EXPECT_EQ(s->Release(), 0u);
}

TEST(MemoryStream, ClonesShareBytesNotPosition) {
    IStream* s = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), S_OK);
    s->Write("abc", 3, nullptr);
    IStream* clone = nullptr;
    ASSERT_EQ(s->Clone(&clone), S_OK);
    // The clone was taken at position 3 and stays there while this write moves the original to 6.
    // The clone therefore reads exactly the new bytes.
    s->Write("def", 3, nullptr);
    char buf[3];
    ULONG n = 0;
    EXPECT_EQ(clone->Read(buf, 3, &n), S_OK);
    EXPECT_EQ(std::string(buf, 3), "def");
    clone->Release();
    s->Release();
}

TEST(MemoryStream, WritesAtAGapZeroFill) {
    IStream* s = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), S_OK);
    // Seeking past the end of an empty stream is allowed; the write at position 4 then makes it 5
    // bytes long.
    s->Seek(Offset(4), STREAM_SEEK_SET, nullptr);
    s->Write("x", 1, nullptr);
    s->Seek(Offset(0), STREAM_SEEK_SET, nullptr);
    char buf[5];
    ULONG n = 0;
    s->Read(buf, 5, &n);
    EXPECT_EQ(n, 5u);
    EXPECT_EQ(std::string(buf, 5), std::string("\0\0\0\0x", 5));
    s->Release();
}

TEST(MemoryStream, ClassIdRoundTrip) {
    IStream* s = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), S_OK);
    ASSERT_EQ(WriteClassStm(s, IID_IStream), S_OK);
    // Writing left the position after the id, so without the rewind the first read would find
    // nothing. That read ends in the same place, which is why the second one fails.
    s->Seek(Offset(0), STREAM_SEEK_SET, nullptr);
    CLSID read;
    ASSERT_EQ(ReadClassStm(s, &read), S_OK);
    EXPECT_EQ(read, IID_IStream);
    // A truncated stream is reported, not read past.
    EXPECT_EQ(ReadClassStm(s, &read), STG_E_READFAULT);
    s->Release();
}

class FileStreamTest : public testing_support::TempDirTest {};

TEST_F(FileStreamTest, CreateWriteReopenRead) {
    std::string path = tmp.file("data.bin");
    IStream* s = nullptr;
    ASSERT_EQ(SHCreateStreamOnFileA(path.c_str(), STGM_READWRITE | STGM_CREATE, &s), S_OK);
    ExerciseStream(s);
    STATSTG st;
    ASSERT_EQ(s->Stat(&st, STATFLAG_DEFAULT), S_OK);
    // Stat gives only the last part of the path, in memory that the caller frees.
    EXPECT_EQ(std::u16string(st.pwcsName), u"data.bin");
    CoTaskMemFree(st.pwcsName);
    s->Release();

    // SetSize in the shared sequence must have shortened the file on disk, not just the stream's
    // view of it.
    EXPECT_EQ(testing_support::TempDir::ReadFile(path), "012");
    ASSERT_EQ(SHCreateStreamOnFileA(path.c_str(), STGM_READ, &s), S_OK);
    EXPECT_EQ(s->Write("z", 1, nullptr), STG_E_ACCESSDENIED);
    s->Release();
}

TEST_F(FileStreamTest, MissingFileIsReported) {
    // Starts as non-null so that the check below proves the failed open cleared it.
    IStream* s = reinterpret_cast<IStream*>(1);
    EXPECT_EQ(SHCreateStreamOnFileA(tmp.file("absent").c_str(), STGM_READ, &s), STG_E_FILENOTFOUND);
    EXPECT_EQ(s, nullptr);
}

}  // namespace

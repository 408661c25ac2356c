#pragma once
// StreamFile: the IFO reader's file. Read mode opens one file (or the first of a
// ':' list of names) for random reads; write mode buffers what it is given and can
// split it into numbered parts "name_N.ext" of a size limit.
#include <string>
#include <vector>

#include "win32/files.h"
#include "win32/sync.h"

namespace mpeg2splitter {

class StreamFile {
public:
    static constexpr size_t kMaxPath = 255;
    static constexpr size_t kSlot = 256;

    StreamFile() = default;
    ~StreamFile() { Close(); }
    StreamFile(const StreamFile&) = delete;
    StreamFile& operator=(const StreamFile&) = delete;

    // Opens `path` (at most 255 characters) for reading.
    bool Open(const char* path);
    // `list`, `length` bytes: ':' then names each ended by a zero byte, an empty name
    // last. The names are kept; the first is opened.
    bool OpenList(const char* list, size_t length);
    const std::vector<std::string>& Names() const { return m_names; }
    LONGLONG Size() const { return m_size; }
    // Both -1 without an open file. ReadAt returns the bytes read.
    LONGLONG Seek(LONGLONG offset);
    LONGLONG ReadAt(LONGLONG offset, LONG size, void* buffer);

    // Write mode: `splitBytes` 0 writes one file.
    bool OpenWrite(const char* path, bool append, LONGLONG splitBytes);
    bool Write(const void* data, size_t size);
    // Writes what is buffered and closes the file.
    void Close();

private:
    bool OpenPart();
    bool Flush();

    HANDLE m_file = INVALID_HANDLE_VALUE;
    LONGLONG m_size = 0;
    std::vector<std::string> m_names;
    // write mode
    bool m_writing = false;
    std::string m_stem, m_extension, m_firstPath;
    bool m_append = false;
    LONGLONG m_splitBytes = 0;
    LONGLONG m_partBytes = 0;
    unsigned m_part = 0;
    std::vector<BYTE> m_buffer;
};

}  // namespace mpeg2splitter

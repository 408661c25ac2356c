// StreamFile: the IFO reader's file.
#include "stream_file.h"

#include <algorithm>
#include <cstring>

namespace mpeg2splitter {

namespace {
// A part's bytes collect here until 65536 are waiting, so many small Write calls become few
// WriteFile calls.
constexpr size_t kWriteBuffer = 0x10000;
}  // namespace

// Closing first releases an earlier file and, if it was being written, flushes it. Every failing
// path leaves the handle invalid and the size 0.
bool StreamFile::Open(const char* path) {
    Close();
    if (!path || *path == '\0' || std::strlen(path) > kMaxPath) return false;
    m_file =
        CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (m_file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(m_file, &size)) {
        Close();
        return false;
    }
    m_size = size.QuadPart;
    return true;
}

bool StreamFile::OpenList(const char* list, size_t length) {
    Close();
    if (!list || length < 1 || list[0] != ':') return false;
    std::vector<std::string> names;
    // For the 14 bytes ":a.ifo\0b.ifo\0\0", `at` goes 1, 7, 13; the empty name at 13 ends the list
    // and a.ifo is opened. Running off the end without an empty name fails.
    for (size_t at = 1; at < length;) {
        const char* name = list + at;
        const void* end = std::memchr(name, 0, length - at);
        if (!end) return false;  // the list must end inside what the caller gave
        const size_t n = static_cast<const char*>(end) - name;
        if (n == 0) {
            if (names.empty()) return false;
            const std::string first = names.front();
            if (!Open(first.c_str())) return false;
            // Stored only after the first name has opened, so a rejected list does not replace the
            // names kept so far.
            m_names = std::move(names);
            return true;
        }
        // A slot of 256 counts the ending zero, which leaves 255 characters, the same limit Open
        // sets.
        if (n >= kSlot) return false;
        names.emplace_back(name, n);
        at += n + 1;
    }
    return false;
}

LONGLONG StreamFile::Seek(LONGLONG offset) {
    if (m_file == INVALID_HANDLE_VALUE) return -1;
    LARGE_INTEGER to{}, now{};
    to.QuadPart = offset;
    return SetFilePointerEx(m_file, to, &now, FILE_BEGIN) ? now.QuadPart : -1;
}

LONGLONG StreamFile::ReadAt(LONGLONG offset, LONG size, void* buffer) {
    // The Seek makes each read independent of the one before. Near the end of the file fewer bytes
    // than asked come back, and 0 at the end itself.
    if (m_file == INVALID_HANDLE_VALUE || m_writing || size < 0 || Seek(offset) < 0) return -1;
    DWORD got = 0;
    if (!ReadFile(m_file, buffer, static_cast<DWORD>(size), &got, nullptr)) return -1;
    return got;
}

bool StreamFile::OpenWrite(const char* path, bool append, LONGLONG splitBytes) {
    Close();
    if (!path || *path == '\0' || std::strlen(path) > kMaxPath) return false;
    const std::string p(path);
    const size_t slash = p.rfind('/');
    const size_t dot = p.rfind('.');
    // A dot counts only after the last slash: "out.d/movie" has no extension, while
    // "out.d/movie.mpg" splits into the stem "out.d/movie" and "mpg".
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    m_stem = hasExtension ? p.substr(0, dot) : p;
    m_extension = hasExtension ? p.substr(dot + 1) : std::string();
    m_firstPath = p;
    m_append = append;
    m_splitBytes = splitBytes > 0 ? splitBytes : 0;
    m_part = 0;
    m_writing = true;
    m_buffer.reserve(kWriteBuffer);
    if (OpenPart()) return true;
    m_writing = false;
    return false;
}

bool StreamFile::OpenPart() {
    std::string path = m_firstPath;
    if (m_part > 0) path = m_stem + "_" + std::to_string(m_part) + "." + m_extension;
    // Only the first part can append. Later parts are created empty, so a part opened by Write
    // starts with room for at least one byte.
    const bool append = m_append && m_part == 0;
    m_file = CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, append ? OPEN_ALWAYS : CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_file == INVALID_HANDLE_VALUE) return false;
    m_partBytes = 0;
    if (append) {
        LARGE_INTEGER zero{}, end{};
        if (!SetFilePointerEx(m_file, zero, &end, FILE_END)) return false;
        // Bytes already in the file count toward the split limit; if they reach it, the first
        // Write moves straight on to part 1.
        m_partBytes = end.QuadPart;
    }
    return true;
}

bool StreamFile::Flush() {
    const BYTE* p = m_buffer.data();
    size_t left = m_buffer.size();
    // WriteFile may take less than it was offered, so the rest is offered again. Taking nothing
    // counts as failure, which keeps the loop from spinning.
    while (left > 0) {
        DWORD wrote = 0;
        if (!WriteFile(m_file, p, static_cast<DWORD>(left), &wrote, nullptr) || wrote == 0) return false;
        p += wrote;
        left -= wrote;
    }
    m_buffer.clear();
    return true;
}

bool StreamFile::Write(const void* data, size_t size) {
    if (!m_writing || m_file == INVALID_HANDLE_VALUE) return false;
    const BYTE* p = static_cast<const BYTE*>(data);
    while (size > 0) {
        // Tested only while bytes remain, so a part filled exactly leaves no empty successor. With
        // a limit of 100000, writing 250000 bytes to a new file gives parts of 100000, 100000 and
        // 50000.
        if (m_splitBytes > 0 && m_partBytes >= m_splitBytes) {
            // The part is full: the rest goes to the next one.
            if (!Flush()) return false;
            CloseHandle(m_file);
            m_file = INVALID_HANDLE_VALUE;
            ++m_part;
            if (!OpenPart()) return false;
        }
        size_t n = std::min(size, kWriteBuffer - m_buffer.size());
        // The first cap is the buffer's free space, this one the part's. In a part of 100000 the
        // first piece is 65536 bytes and the second 34464, so no piece crosses a part boundary.
        if (m_splitBytes > 0)
            n = static_cast<size_t>(std::min<LONGLONG>(static_cast<LONGLONG>(n), m_splitBytes - m_partBytes));
        m_buffer.insert(m_buffer.end(), p, p + n);
        m_partBytes += static_cast<LONGLONG>(n);
        p += n;
        size -= n;
        if (m_buffer.size() == kWriteBuffer && !Flush()) return false;
    }
    return true;
}

void StreamFile::Close() {
    if (m_file != INVALID_HANDLE_VALUE) {
        // The flush needs the handle still open, so it comes before CloseHandle.
        if (m_writing) Flush();
        CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
    }
    m_writing = false;
    m_buffer.clear();
    m_size = 0;
}

}  // namespace mpeg2splitter

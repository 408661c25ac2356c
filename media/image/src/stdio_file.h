#pragma once
// A stdio file for one scope: the readers and writers of image files.
#include <cstdio>

namespace image::detail {

class StdioFile {
public:
    StdioFile(const char* name, const char* mode) : m_file(name ? std::fopen(name, mode) : nullptr) {}
    ~StdioFile() {
        if (m_file) std::fclose(m_file);
    }
    StdioFile(const StdioFile&) = delete;
    StdioFile& operator=(const StdioFile&) = delete;

    FILE* get() const { return m_file; }
    bool Read(void* to, size_t size) { return std::fread(to, 1, size, m_file) == size; }
    bool Write(const void* from, size_t size) { return size == 0 || std::fwrite(from, 1, size, m_file) == size; }
    // The next byte, or EOF.
    int Byte() { return std::fgetc(m_file); }
    // Closes, telling whether everything written reached the file.
    bool Close() {
        FILE* f = m_file;
        m_file = nullptr;
        return f && std::fclose(f) == 0;
    }

private:
    FILE* m_file;
};

}  // namespace image::detail

#pragma once
// Small POSIX helpers shared by the file, process and shell code.
#include <sys/stat.h>

#include <string>

#include "win32/types.h"

namespace win32::detail {

// Sets the last error from errno and returns FALSE.
BOOL FailWithErrno(const char* path = nullptr);

// FILETIME of a POSIX time.
FILETIME FileTimeOf(const struct timespec& time);
// Windows attributes of a stat result for a name.
DWORD AttributesOf(const struct stat& st, const std::string& name);

// Copies `text` with its terminator into a caller's buffer of `size` characters:
// returns its length when it fits, else the size needed including the terminator.
DWORD CopyOut(const std::string& text, LPSTR buffer, DWORD size);

// The folder part of a path ("" for a bare name), and the last component.
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);

// '*' and '?' wildcards, letters without case; "*.*" matches every name.
bool MatchPattern(const char* pattern, const char* name);

bool IsDirectory(const std::string& path);
// Creates a folder and the folders on the way to it (0700); true when it is a folder.
bool MakeFolders(const std::string& path);
bool Exists(const std::string& path);
// Whether a name is a path (has a '/') rather than a bare name.
inline bool HasFolder(const std::string& name) { return name.find('/') != std::string::npos; }

}  // namespace win32::detail

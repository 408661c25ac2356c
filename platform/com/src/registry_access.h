#pragma once
// The library's reads and writes under HKEY_CLASSES_ROOT, through the Win32 registry.
#include <string>
#include <vector>

namespace com::detail {

// valueName NULL or "" is the key's default value.
bool ReadClassesString(const std::string& subkey, const char* valueName, std::string* value);
bool WriteClassesString(const std::string& subkey, const char* valueName, const std::string& value);
// Removes the key with everything below it; true also when it did not exist.
bool DeleteClassesTree(const std::string& subkey);
// The names of a key's subkeys (empty when the key does not exist).
std::vector<std::string> ClassesSubkeys(const std::string& subkey);

}  // namespace com::detail

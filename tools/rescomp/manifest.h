#pragma once
// The resource manifest: what a module embeds (format in cmake/LumetraResources.cmake).
#include <cstdint>
#include <string>
#include <vector>

namespace rescomp {

// A type or name: an integer id when `text` is empty.
struct ResourceKey {
    uint16_t id = 0;
    std::string text;
};

struct ManifestEntry {
    ResourceKey type;
    ResourceKey name;
    std::string file;  // resolved path
    bool stringTable = false;
    int line = 0;
};

// Reads a manifest; relative file names are looked for beside the manifest, then in
// each search folder. Returns false with a message on the first error.
bool ReadManifest(const std::string& path, const std::vector<std::string>& searchFolders,
                  std::vector<ManifestEntry>& entries, std::string& error);

// Splits one line into words; "quoted text" is one word (with C escapes).
bool SplitWords(const std::string& line, std::vector<std::string>& words, std::vector<bool>& quoted,
                std::string& error);
// Decodes C escapes (\n \t \r \0 \\ \" \' \xHH \uXXXX) into UTF-8.
bool Unescape(const std::string& text, std::string& out, std::string& error);

}  // namespace rescomp

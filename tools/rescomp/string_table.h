#pragma once
// String tables: files of `id "text"` lines, built into Windows string blocks
// (block id/16+1 holding 16 strings, each a 16-bit length and its UTF-16 units).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace rescomp {

// id -> UTF-8 text, merged from every string file; duplicate ids are errors.
bool ReadStringFile(const std::string& path, std::map<uint16_t, std::string>& strings, std::string& error);

// block id -> the block's bytes (little-endian).
std::map<uint16_t, std::vector<uint8_t>> BuildStringBlocks(const std::map<uint16_t, std::string>& strings,
                                                           std::string& error);

}  // namespace rescomp

#pragma once
// One fuzz input: Open (with the sniff), CountPictures, DecodePicture of the
// first picture and a few more, and every output type. The input is written
// to `scratchPath` first, since the decoder reads files.
#include <cstddef>
#include <cstdint>
#include <string>

namespace mpeg_test {

void RunFuzzInput(const uint8_t* data, size_t size, const std::string& scratchPath);

}  // namespace mpeg_test

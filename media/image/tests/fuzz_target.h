#pragma once
// One fuzz input for one reader, then what a caller does with a picture that loaded.
// File readers get the input through `scratchPath`.
#include <cstddef>
#include <cstdint>
#include <string>

namespace image_test {

enum class Reader { Bmp, Tiff, Jpeg, Gif, PackedDib };

// "bmp", "tiff", "jpeg", "gif", "dib"; false for another name.
bool ReaderFromName(const std::string& name, Reader* reader);

void RunFuzzInput(Reader reader, const uint8_t* data, size_t size, const std::string& scratchPath);

}  // namespace image_test

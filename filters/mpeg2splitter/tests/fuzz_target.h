#pragma once
// The splitter's two readers of outside input, each driven by one fuzz input: the
// program stream parser (Open, Process as the ring feeds it, FindTimestamp and the
// file search) over bytes in memory, and the IFO reader over a file.
#include <cstddef>
#include <cstdint>
#include <string>

namespace mpeg2splitter_test {

void RunStreamFuzzInput(const uint8_t* data, size_t size);
// The input is written to `scratchPath` first, since the reader reads files.
void RunIfoFuzzInput(const uint8_t* data, size_t size, const std::string& scratchPath);

}  // namespace mpeg2splitter_test

#pragma once
// Mutants of good inputs for the fuzz-style tests that replay a seeded corpus: bit
// flips, random bytes, 0x00/0xFF, inserted start codes, truncation and duplicated
// runs, half of the edits landing in the `hotSpan` bytes that follow `hotSkip` bytes
// after one of the `hot` offsets (where the headers are).
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace testing_support {

std::vector<uint8_t> Mutate(const std::vector<uint8_t>& seed, const std::vector<size_t>& hot, std::mt19937& rng,
                            size_t hotSkip = 4, size_t hotSpan = 12);

}  // namespace testing_support

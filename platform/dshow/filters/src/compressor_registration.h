#pragma once
// The compressor categories' provider; done once per process, at load and again (as a
// no-op) with the other system filters.
namespace dshow::filters {

void RegisterCompressors();

}  // namespace dshow::filters

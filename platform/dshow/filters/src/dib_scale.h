#pragma once
// Scales a decoded picture into a bottom-up 32-bit DIB of exactly width*height*4 bytes.
// The scaler's vector code may write past a row's end, so it draws into a padded scratch
// picture that is then copied row by row.
#include <cstdint>
#include <vector>

struct AVFrame;
struct SwsContext;

namespace dshow::filters {

// Returns false when the scaler cannot be made for the frame.
bool ScaleToDib(SwsContext** scale, const AVFrame* frame, uint8_t* dib, int width, int height,
                std::vector<uint8_t>& scratch);

}  // namespace dshow::filters

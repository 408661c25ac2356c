#pragma once
// An RGB picture in memory and the two file forms the skins use.
#include <cstdint>
#include <string>
#include <vector>

namespace skingen {

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

class Image {
public:
    Image(int width, int height, Rgb fill = {0, 0, 0});
    int Width() const { return width_; }
    int Height() const { return height_; }
    Rgb Get(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
    void Set(int x, int y, Rgb c) {
        if (x >= 0 && y >= 0 && x < width_ && y < height_) pixels_[static_cast<size_t>(y) * width_ + x] = c;
    }
    // Copies `src` with its top-left corner at x, y.
    void Paste(const Image& src, int x, int y);

private:
    int width_, height_;
    std::vector<Rgb> pixels_;
};

// 24-bit bottom-up .bmp.
bool WriteBmp(const Image& image, const std::string& path);
// Baseline JPEG, quality 90.
bool WriteJpeg(const Image& image, const std::string& path);

}  // namespace skingen

#pragma once
// Pictures for the image tests: made in code, written and decoded by the libraries
// themselves as the independent reference, and read back out of a CDibImage.
#include <cstdint>
#include <string>
#include <vector>

#include "image/dib_image.h"

namespace image_test {

// Top row first, `channels` bytes a pixel (1 grey, 3 red-green-blue), no padding.
struct Picture {
    int width = 0;
    int height = 0;
    int channels = 3;
    std::vector<uint8_t> pixels;

    const uint8_t* At(int x, int y) const { return &pixels[(size_t(y) * width + x) * channels]; }
    uint8_t* At(int x, int y) { return &pixels[(size_t(y) * width + x) * channels]; }
};

// Smooth gradients with a few hard edges: what a skin background looks like.
Picture Gradient(int width, int height);
// Grey ramp: pixel (x, y) = (x + 3y) mod 256.
Picture GreyRamp(int width, int height);

struct JpegOptions {
    bool grey = false;
    int hSampling = 2;  // luma sampling factors: 2×2 is 4:2:0, 1×1 is 4:4:4
    int vSampling = 2;
    bool progressive = false;
    int restartRows = 0;
    int quality = 90;
};
std::vector<uint8_t> EncodeJpeg(const Picture& picture, const JpegOptions& options);
// libjpeg's own decode at its defaults: red-green-blue, or grey for a grey file.
Picture DecodeJpeg(const std::vector<uint8_t>& bytes);

// The image's pixels top row first as red-green-blue (or the index for 1- to 8-bit
// images when `indexes`), read through its row tables and colour table.
Picture FromImage(const CDibImage& image, bool indexes = false);

// Peak signal-to-noise ratio in dB over all samples.
double Psnr(const Picture& a, const Picture& b);
int DistinctColours(const Picture& picture);

// RT_RCDATA resources of the test program, registered for one scope.
class ResourceScope {
public:
    ResourceScope();
    ~ResourceScope();
    ResourceScope(const ResourceScope&) = delete;
    ResourceScope& operator=(const ResourceScope&) = delete;
    void Add(WORD id, std::vector<uint8_t> bytes);
    // Registers what was added; call once.
    void Commit();
    static HINSTANCE Module();

private:
    struct Impl;
    Impl* m_impl;
};

std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace image_test

// One fuzz input through one reader, and the entry point of a fuzzer build.
#include "fuzz_target.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

#include "image/dib_image.h"
#include "image/dib_rows.h"
#include "image/gif_codec.h"
#include "user/wingdi.h"

namespace image_test {

// Maps a reader name to an enum value, runs one input through that reader and then uses whatever
// it accepted, so that faults in later steps surface too. File readers get the input through a
// scratch file, the JPEG and packed DIB readers straight from memory. Nothing is reported back: an
// input that is refused simply ends the run. The fuzzer entry point chooses path and reader once
// and keeps them for the life of the process.
bool ReaderFromName(const std::string& name, Reader* reader) {
    static const struct {
        const char* name;
        Reader reader;
    } kNames[] = {{"bmp", Reader::Bmp},
                  {"tiff", Reader::Tiff},
                  {"jpeg", Reader::Jpeg},
                  {"gif", Reader::Gif},
                  {"dib", Reader::PackedDib}};
    for (const auto& n : kNames) {
        if (name == n.name) {
            *reader = n.reader;
            return true;
        }
    }
    // An unknown name leaves *reader as it was, so a caller can set a default beforehand.
    return false;
}

namespace {

void WriteScratch(const uint8_t* data, size_t size, const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    // An empty input skips the write, as its data pointer may be null. Opening with "wb" has
    // already emptied the file, so nothing of the last input remains.
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

// What callers do with a loaded picture: a bitmap, its rows, a copy at 24 bits.
void Use(CDibImage& image) {
    HBITMAP bitmap = nullptr;
    if (image.CreateBitmap(&bitmap)) DeleteObject(bitmap);
    CDibRowLock8 rows8(image);
    // Touches the start of each listed row, so that a sanitizer build notices a row outside the
    // block. A table that does not fit the depth is empty and the loop does nothing.
    for (int i = 0; i < rows8.GetRowCount(); ++i) (void)rows8[i][0];
    CDibRowLock24 rows24(image);
    for (int i = 0; i < rows24.GetRowCount(); ++i) (void)rows24[i][0];
    CDibImage copy(image);
    // Converts the copy, so the loaded image keeps its own depth.
    copy.ConvertTo24();
}

}  // namespace

void RunFuzzInput(Reader reader, const uint8_t* data, size_t size, const std::string& scratchPath) {
    CDibImage image;
    switch (reader) {
        case Reader::Bmp:
            WriteScratch(data, size, scratchPath);
            if (image.LoadBmp(scratchPath.c_str())) Use(image);
            break;
        case Reader::Tiff:
            WriteScratch(data, size, scratchPath);
            if (image.LoadTiff(scratchPath.c_str())) Use(image);
            break;
        case Reader::Jpeg:
            if (image.LoadJpegFromMemory(data, size)) Use(image);
            break;
        case Reader::Gif: {
            WriteScratch(data, size, scratchPath);
            CGifCodec codec;
            int w = 0, h = 0;
            std::unique_ptr<BYTE[]> rgb(codec.GIFRead(scratchPath.c_str(), &w, &h));
            // The swap depends on the width and height GIFRead stored, so it runs only when pixels
            // came back.
            if (rgb) SwapRedBlue(rgb.get(), w, h);
            // Runs even when GIFRead gave nothing, so the size reader sees broken files too.
            GifGetSize(scratchPath.c_str(), &w, &h);
            break;
        }
        case Reader::PackedDib:
            if (image.CreateFromPackedDib(data, DWORD(size))) Use(image);
            break;
    }
}

}  // namespace image_test

#ifdef IMAGE_LIBFUZZER
// The entry point for a coverage-guided fuzzer build (clang -fsanitize=fuzzer);
// IMAGE_FUZZ_READER names the reader.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        char name[] = "/tmp/image_fuzz_XXXXXX";
        // mkstemp creates the file under a unique name, which keeps parallel fuzzer processes
        // apart. Only the name is needed afterwards.
        int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        return std::string(name);
    }();
    static image_test::Reader reader = [] {
        image_test::Reader r = image_test::Reader::Bmp;
        const char* name = std::getenv("IMAGE_FUZZ_READER");
        // An unset variable means bmp, and an unknown name keeps the Bmp set above.
        image_test::ReaderFromName(name ? name : "bmp", &r);
        return r;
    }();
    image_test::RunFuzzInput(reader, data, size, path);
    return 0;
}
#endif

#include "fuzz_target.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

#include "mpeg/picture_stepper.h"
#include "mpeg/video_decoder.h"

namespace mpeg_test {

void RunFuzzInput(const uint8_t* data, size_t size, const std::string& scratchPath) {
    FILE* f = std::fopen(scratchPath.c_str(), "wb");
    if (!f) return;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);

    // Small rings reach the refill and wrap paths that large ones rarely do.
    for (int bufferSize : {size % 2 ? 64 : 2048}) {
        MpegVideoDecoder d;
        if (d.Open(scratchPath.c_str(), nullptr, 0, 0, bufferSize, bufferSize) != 1) continue;
        d.baseStream->CountPictures();
        MpegPictureDecoder& pd = d.pictureDecoder;
        std::vector<BYTE> out;
        MpegPictureStepper stepper(d);
        for (int picture = 0; picture < 6; ++picture) {
            stepper.DecodeCurrent();
            if (stepper.Advance() != 1) break;
        }
        // Every output type for some inputs, the thumbnail's for the rest.
        const bool allTypes = size % 8 == 0;
        for (int type : {0, 1, 2, 5, 6, 7, 8}) {
            if (!allTypes && type != 5) continue;
            WORD w = 0, h = 0;
            DWORD need = pd.GetFrameSize(type, &w, &h);
            if (need > (1u << 16)) continue;  // mutated sizes: the conversion is not what is tested
            out.assign(need + 1, 0);
            pd.GetFrame(out.data(), &w, &h, type, need);
            pd.GetFieldFrame(out.data(), &w, &h, type, need);
        }
        // Moving about the stream after the decode.
        d.baseStream->SeekToPicture(1);
        d.baseStream->StepBack();
        d.baseStream->PreviousFrame();
    }
}

}  // namespace mpeg_test

#ifdef MPEG_LIBFUZZER
// The entry point for a coverage-guided fuzzer build (clang -fsanitize=fuzzer).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        char name[] = "/tmp/mpeg_fuzz_XXXXXX";
        int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        return std::string(name);
    }();
    mpeg_test::RunFuzzInput(data, size, path);
    return 0;
}
#endif

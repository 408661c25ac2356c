// Streams are outside input: damaged and hostile streams, made from good ones
// by code, must never read or write outside a buffer, hang or crash. Run this
// program in the sanitizer build too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bit_writer.h"
#include "field_stream.h"
#include "fuzz_target.h"
#include "mpeg/picture_stepper.h"
#include "mpeg/video_decoder.h"
#include "stream_support.h"
#include "testing/mutate.h"
#include "testing/temp_dir.h"

using namespace mpeg_status;
using mpeg_test::BitWriter;
using mpeg_test::MakeStream;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes Load(const std::string& path) {
    std::string s = testing_support::TempDir::ReadFile(path);
    return Bytes(s.begin(), s.end());
}

void Save(const std::string& path, const Bytes& b) {
    testing_support::TempDir::WriteFile(path, std::string(b.begin(), b.end()));
}

// The corpus files hold their bytes as hexadecimal text (as "xxd -p" writes it).
Bytes FromHex(const std::string& text) {
    Bytes b;
    int high = -1;
    for (char c : text) {
        int v;
        if (c >= '0' && c <= '9') {
            v = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            v = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            v = c - 'A' + 10;
        } else {
            continue;
        }
        if (high < 0) {
            high = v;
        } else {
            b.push_back(static_cast<uint8_t>(high << 4 | v));
            high = -1;
        }
    }
    return b;
}

// Offsets of every start code 00 00 01 `code`.
std::vector<size_t> FindCodes(const Bytes& b, int code) {
    std::vector<size_t> at;
    for (size_t i = 0; i + 3 < b.size(); ++i) {
        if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1 && (code < 0 || b[i + 3] == code)) at.push_back(i);
    }
    return at;
}

// Offsets of the extension start codes with the given identifier.
std::vector<size_t> FindExtensions(const Bytes& b, int id) {
    std::vector<size_t> at;
    for (size_t i : FindCodes(b, 0xB5)) {
        if (i + 4 < b.size() && (b[i + 4] >> 4) == id) at.push_back(i);
    }
    return at;
}

// Decodes every picture it can reach; returns the number of frames handed out.
int DecodeEverything(const std::string& path, int* openResult = nullptr) {
    MpegVideoDecoder d;
    int r = d.Open(path.c_str(), nullptr, 0, 0, 2048, 2048);
    if (openResult) *openResult = r;
    if (r != kOk) return -1;
    d.baseStream->CountPictures();
    MpegPictureStepper stepper(d);
    std::vector<BYTE> image;
    int frames = stepper.DecodeAll([&](const MpegPlanes&) {});
    WORD w, h;
    DWORD need = d.pictureDecoder.GetFrameSize(kOutputBitmap, &w, &h);
    image.resize(need);
    d.pictureDecoder.GetFrame(image.data(), &w, &h, kOutputBitmap, need);
    return frames;
}

class MpegHostile : public testing_support::TempDirTest {
protected:
    Bytes Generate(const std::string& name, const std::string& size, int frames, const std::string& args) {
        const std::string path = tmp.file(name);
        EXPECT_TRUE(MakeStream(path, size, frames, args));
        return Load(path);
    }
};

// A seeded corpus of mutants of small good streams, replayed in every build.
TEST_F(MpegHostile, MutatedStreamsAreSurvived) {
    std::vector<Bytes> seeds = {
        Generate("s1.m2v", "64x48", 6, "-c:v mpeg2video -g 4 -bf 2 -flags +ilme+ildct"),
        Generate("s2.m1v", "48x32", 5, "-c:v mpeg1video -g 3 -bf 1"),
        Generate("s3.vob", "64x48", 5, "-c:v mpeg2video -g 4 -bf 1 -f dvd"),
        Generate("s4.m2v", "48x48", 4, "-c:v mpeg2video -pix_fmt yuv422p -g 2 -intra_vlc 1 -alternate_scan 1"),
        Generate("s5.mpg", "48x32", 4, "-c:v mpeg1video -g 2 -f mpeg"),
        mpeg_test::FieldStream({{200, 100, 150}, {60, 160, 90}, {30, 120, 140}, {220, 90, 110}}),
    };
    // MPEG_FUZZ_SEED and MPEG_FUZZ_MUTANTS widen a local hunt; CI replays the fixed corpus.
    const char* seedText = std::getenv("MPEG_FUZZ_SEED");
    const char* countText = std::getenv("MPEG_FUZZ_MUTANTS");
    std::mt19937 rng(seedText ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10)) : 20261217u);
    const std::string scratch = tmp.file("fuzz.bin");
    const int mutantsPerSeed = countText ? std::atoi(countText) : 160;
    for (const Bytes& seed : seeds) {
        ASSERT_GT(seed.size(), 100u);
        const std::vector<size_t> codes = FindCodes(seed, -1);
        for (int m = 0; m < mutantsPerSeed; ++m) {
            const Bytes b = testing_support::Mutate(seed, codes, rng);
            mpeg_test::RunFuzzInput(b.data(), b.size(), scratch);
        }
    }
}

// Every input kept in the corpus folder (each once crashed the decoder or
// seeds the coverage-guided fuzzer) is replayed in every build.
TEST_F(MpegHostile, StoredCorpusIsSurvived) {
    std::vector<std::filesystem::path> inputs;
    for (const auto& entry : std::filesystem::directory_iterator(MPEG_CORPUS_DIR))
        if (entry.path().extension() == ".hex") inputs.push_back(entry.path());
    ASSERT_FALSE(inputs.empty());
    const std::string scratch = tmp.file("corpus.bin");
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.filename().string());
        const Bytes b = FromHex(testing_support::TempDir::ReadFile(input.string()));
        ASSERT_FALSE(b.empty());
        mpeg_test::RunFuzzInput(b.data(), b.size(), scratch);
    }
}

TEST_F(MpegHostile, StartCodeSearchesAlwaysAdvance) {
    struct Case {
        const char* name;
        Bytes tail;
    } cases[] = {
        {"zeros", Bytes(20000, 0)},
        {"prefixes", {}},
        {"ones", Bytes(20000, 1)},
    };
    for (int i = 0; i < 3000; ++i) cases[1].tail.insert(cases[1].tail.end(), {0, 0, 1, 0});
    Bytes head = Generate("h.m2v", "32x32", 1, "-c:v mpeg2video");
    for (const Case& c : cases) {
        Bytes b = head;
        b.insert(b.end(), c.tail.begin(), c.tail.end());
        Save(tmp.file(c.name), b);
        EXPECT_GE(DecodeEverything(tmp.file(c.name)), 1) << c.name;
    }
}

// Every extension and header field that the decoder divides by, shifts by or
// sizes buffers with, set to its forbidden or reserved value.
TEST_F(MpegHostile, ForbiddenHeaderValues) {
    Bytes good = Generate("g.m2v", "64x48", 6, "-c:v mpeg2video -g 3 -bf 1");
    const size_t seqExt = FindExtensions(good, 1).at(0);
    const size_t seqHeader = FindCodes(good, 0xB3).at(0);

    struct Case {
        const char* name;
        void (*edit)(Bytes&, size_t seqHeader, size_t seqExt);
        int open;  // expected Open result, or 99 for "either"
    } cases[] = {
        // chroma_format 0: bits 2-3 of the sequence extension's second byte.
        {"chroma_format_0", [](Bytes& b, size_t, size_t e) { b[e + 5] &= 0xF9; }, kUnsupported},
        // frame_rate_code 15 (reserved)
        {"frame_rate_15", [](Bytes& b, size_t s, size_t) { b[s + 7] |= 0x0F; }, kOk},
        // frame_rate_code 0 (forbidden)
        {"frame_rate_0", [](Bytes& b, size_t s, size_t) { b[s + 7] &= 0xF0; }, kOk},
        // horizontal_size 0
        {"width_0",
         [](Bytes& b, size_t s, size_t) {
             b[s + 4] = 0;
             b[s + 5] &= 0x0F;
         },
         kUnsupported},
        // every f_code 0
        {"f_code_0",
         [](Bytes& b, size_t, size_t) {
             for (size_t i : FindExtensions(b, 8)) {
                 b[i + 4] = 0x80;
                 b[i + 5] = 0x00;
                 b[i + 6] &= 0x0F;
             }
         },
         kOk},
        // every f_code 15 (unused), vectors read anyway
        {"f_code_15",
         [](Bytes& b, size_t, size_t) {
             for (size_t i : FindExtensions(b, 8)) {
                 b[i + 4] = 0x8F;
                 b[i + 5] = 0xFF;
                 b[i + 6] |= 0xF0;
             }
         },
         kOk},
        // picture_structure 0 (reserved)
        {"picture_structure_0",
         [](Bytes& b, size_t, size_t) {
             for (size_t i : FindExtensions(b, 8)) b[i + 6] &= 0xFC;
         },
         kOk},
        // slices below the picture: slice_vertical_position 0xAF
        {"slice_beyond_picture",
         [](Bytes& b, size_t, size_t) {
             for (size_t i : FindCodes(b, 0x02)) b[i + 3] = 0xAF;
         },
         kOk},
        // intra_dc_precision 3 with matrix entries 255: large coefficients
        {"large_coefficients",
         [](Bytes& b, size_t, size_t) {
             for (size_t i : FindExtensions(b, 8)) b[i + 6] |= 0x0C;
         },
         kOk},
    };
    for (const auto& c : cases) {
        Bytes b = good;
        c.edit(b, seqHeader, seqExt);
        Save(tmp.file(c.name), b);
        int open = 0;
        DecodeEverything(tmp.file(c.name), &open);
        if (c.open != 99) {
            EXPECT_EQ(open, c.open) << c.name;
        }
    }
}

// A spatial-scalable sequence with zero subsampling factors is refused, not
// divided by.
TEST_F(MpegHostile, ZeroSubsamplingFactorsAreRefused) {
    Bytes good = Generate("g.m2v", "64x48", 2, "-c:v mpeg2video");
    const size_t seqExt = FindExtensions(good, 1).at(0);
    BitWriter w;
    w.Put(0x000001B5, 32);
    w.Put(5, 4);    // sequence scalable extension
    w.Put(1, 2);    // spatial scalability
    w.Put(0, 4);    // layer_id
    w.Put(32, 14);  // lower_layer_prediction_horizontal_size
    w.Put(1, 1);
    w.Put(24, 14);  // lower_layer_prediction_vertical_size
    w.Put(0, 20);   // every subsampling factor 0
    Bytes b = good;
    b.insert(b.begin() + static_cast<ptrdiff_t>(seqExt + 10), w.bytes.begin(), w.bytes.end());
    Save(tmp.file("spatial.m2v"), b);
    MpegVideoDecoder d;
    EXPECT_EQ(d.Open(tmp.file("spatial.m2v").c_str(), nullptr, 0, 0, 2048, 2048), kUnsupported);
}

// Field pictures in a sequence that claims to be progressive, of an odd
// number of macroblock rows: the slices of the lower field rows lie outside
// the frame store and are passed over.
TEST_F(MpegHostile, FieldPicturesOfAProgressiveOddHeightSequence) {
    std::vector<uint8_t> b =
        mpeg_test::FieldStream({{200, 100, 150}, {60, 160, 90}, {30, 120, 140}, {220, 90, 110}}, 48, true, true);
    Save(tmp.file("odd.m2v"), b);
    EXPECT_EQ(DecodeEverything(tmp.file("odd.m2v")), 2);
}

// A sequence header in mid-stream that changes the picture size: the frame
// store stays as it was made, and the larger pictures are refused.
TEST_F(MpegHostile, PictureSizeChangeAfterSetup) {
    Bytes small = Generate("small.m2v", "32x32", 3, "-c:v mpeg2video -g 3");
    Bytes large = Generate("large.m2v", "96x64", 3, "-c:v mpeg2video -g 3");
    Bytes b = small;
    if (b.size() >= 4 && b[b.size() - 1] == 0xB7) b.resize(b.size() - 4);  // no sequence end between them
    b.insert(b.end(), large.begin(), large.end());
    Save(tmp.file("both.m2v"), b);
    MpegVideoDecoder d;
    ASSERT_EQ(d.Open(tmp.file("both.m2v").c_str(), nullptr, 0, 0, 2048, 2048), kOk);
    MpegPictureStepper stepper(d);
    int refused = 0, decoded = 0;
    do {
        int r = stepper.DecodeCurrent();
        if (r == kOk) ++decoded;
        if (r == kNothing && d.pictureDecoder.status == kUnsupported) ++refused;
    } while (stepper.Advance() == kOk);
    EXPECT_EQ(decoded, 3);
    EXPECT_EQ(refused, 3);
}

// The first picture is a P picture: its references are the black frames the
// store starts with, the same every time.
TEST_F(MpegHostile, FirstPictureNotIntra) {
    Bytes good = Generate("g.m2v", "64x48", 4, "-c:v mpeg2video -g 4 -bf 0");
    std::vector<size_t> pictures = FindCodes(good, 0x00);
    ASSERT_GE(pictures.size(), 2u);
    Bytes b(good.begin(), good.begin() + static_cast<ptrdiff_t>(pictures[0]));
    b.insert(b.end(), good.begin() + static_cast<ptrdiff_t>(pictures[1]), good.end());
    Save(tmp.file("p.m2v"), b);
    std::vector<BYTE> first[2];
    for (int run = 0; run < 2; ++run) {
        MpegVideoDecoder d;
        ASSERT_EQ(d.Open(tmp.file("p.m2v").c_str(), nullptr, 0, 0, 2048, 2048), kOk);
        ASSERT_EQ(d.headers[0]->picture_coding_type, kPictureP);
        EXPECT_EQ(d.pictureDecoder.DecodePicture(), kOk);
        first[run].resize(64 * 48);
        WORD w, h;
        d.pictureDecoder.GetFrame(first[run].data(), &w, &h, kOutputY);
    }
    EXPECT_EQ(first[0], first[1]);
}

// Packet headers longer than their packets: the payload is empty, not negative.
TEST_F(MpegHostile, PacketHeaderLongerThanPacket) {
    Bytes ps = Generate("a.vob", "64x48", 3, "-c:v mpeg2video -g 3 -f vob");
    std::vector<size_t> video = FindCodes(ps, 0xE0);
    ASSERT_GE(video.size(), 1u);
    for (size_t i = 1; i < video.size(); i += 2) ps[video[i] + 8] = 0xFF;  // PES_header_data_length
    Save(tmp.file("bad.vob"), ps);
    DecodeEverything(tmp.file("bad.vob"));
}

}  // namespace

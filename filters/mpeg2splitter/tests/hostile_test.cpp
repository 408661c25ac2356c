// Program streams and IFO files are outside input: seeded mutants of good ones, and
// every input that once broke a reader (kept in data/), go through the fuzz targets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "fuzz_target.h"
#include "support/ifo_bytes.h"
#include "support/media.h"
#include "support/pes_builder.h"
#include "testing/mutate.h"
#include "testing/temp_dir.h"

using namespace mpeg2splitter_test;

namespace {

// Where the PES and IFO structures are: mutations land near them more often.
std::vector<size_t> StartCodes(const Bytes& b) {
    std::vector<size_t> at;
    // Written as `i + 3 < size`, since `size - 3` would wrap for short inputs. A prefix needs a
    // byte after it: 00 00 01 E0 is found at 0, while 00 00 01 alone is not.
    for (size_t i = 0; i + 3 < b.size(); ++i)
        if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1) at.push_back(i);
    return at;
}

// MPEG2SPLITTER_FUZZ_SEED and MPEG2SPLITTER_FUZZ_MUTANTS widen a local hunt; CI replays
// the fixed corpus.
std::mt19937 Rng() {
    const char* seed = std::getenv("MPEG2SPLITTER_FUZZ_SEED");
    // Text that is no number parses as 0, which is a fixed seed like any other.
    return std::mt19937(seed ? static_cast<unsigned>(std::strtoul(seed, nullptr, 10)) : 20261217u);
}
int Mutants(int usual) {
    const char* count = std::getenv("MPEG2SPLITTER_FUZZ_MUTANTS");
    // A count of 0, also the result for text, skips the mutants, but the kept inputs and unmutated
    // seeds still run.
    return count ? std::atoi(count) : usual;
}

std::vector<Bytes> Kept(const char* folder) {
    std::vector<Bytes> inputs;
    const std::filesystem::path dir =
        std::filesystem::path(testing_support::SourceDir()) / "filters/mpeg2splitter/tests/data" / folder;
    // With an error code the iterator does not throw on a missing folder; the loop is then empty
    // and so is the result.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.is_regular_file()) inputs.push_back(ReadBytes(entry.path().string()));
    return inputs;
}

Bytes Head(const std::string& path, size_t bytes) {
    Bytes b = ReadBytes(path);
    if (b.size() > bytes) b.resize(bytes);
    return b;
}

TEST(SplitterHostile, MutatedProgramStreamsAreSurvived) {
    Media& m = Media::Get();
    Bytes built = PackHeader();
    for (int i = 0; i < 12; ++i) {
        // The first video packet carries the sequence header and the rest filler. Times start at
        // one second of the 90 kHz clock and advance by 3600 ticks, 40 ms.
        Append(built, Pes(0xE0, i == 0 ? SequenceHeader() : Bytes(200, 0x12), 90000 + i * 3600));
        Append(built, Pes(0xC0, Mp2Frame(), 90000 + i * 3600));
        Bytes ac3 = {0x80, 1, 0, 1};
        Append(ac3, Ac3Frame());
        Append(built, Pes(0xBD, ac3, 90000 + i * 3600));
        Bytes lpcm = {0xA0, 1, 0, 4, 0x00, 0x81, 0x80};
        lpcm.resize(120, 0x33);
        Append(built, Pes(0xBD, lpcm, 90000 + i * 3600));
        Append(built, Pes(0xBD, Bytes{0x20, 0x0B, 0x77, 0, 0}, 90000 + i * 3600));
    }
    built.resize(built.size() + 160, 0);
    const std::vector<Bytes> seeds = {
        built,
        Head(m.Dvd(), 96 * 1024),
        Head(m.Lpcm(), 96 * 1024),
        Head(m.Subpictures(), 96 * 1024),
        Head(m.Dts(), 64 * 1024),
        Head(m.Mplex(), 96 * 1024),
        Head(m.MidStream(), 96 * 1024),
        Head(m.Svcd(), 64 * 1024),
    };
    // Kept inputs run before the mutants, so a known breakage shows up first.
    for (const Bytes& kept : Kept("stream")) RunStreamFuzzInput(kept.data(), kept.size());
    std::mt19937 rng = Rng();
    const int mutants = Mutants(60);
    for (const Bytes& seed : seeds) {
        // Guards against a stream that was not made properly, whose mutants would exercise next to
        // nothing.
        ASSERT_GT(seed.size(), 1000u);
        RunStreamFuzzInput(seed.data(), seed.size());
        const std::vector<size_t> hot = StartCodes(seed);
        for (int i = 0; i < mutants; ++i) {
            // Each mutant starts from the unchanged seed, so `hot` stays valid. The generator runs
            // on across seeds, so changing the count or the list changes the later mutants too.
            const Bytes b = testing_support::Mutate(seed, hot, rng, 0, 16);
            RunStreamFuzzInput(b.data(), b.size());
        }
    }
}

class SplitterHostileIfo : public testing_support::TempDirTest {};

TEST_F(SplitterHostileIfo, MutatedIfoFilesAreSurvived) {
    const std::string scratch = tmp.file("fuzz.IFO");
    // The built files have a small table and the largest one, with the 8 audio and 32 subpicture
    // streams that the fuzz target accepts as upper limits.
    const std::vector<Bytes> seeds = {IfoBytes(2, 3).b, IfoBytes(8, 32).b, ReadBytes(Media::Get().TitleSetIfo())};
    for (const Bytes& kept : Kept("ifo")) RunIfoFuzzInput(kept.data(), kept.size(), scratch);
    std::mt19937 rng = Rng();
    const int mutants = Mutants(300);
    // The fields the reader goes by: sector, counts and attributes, the table's head
    // and the program chain's controls.
    const std::vector<size_t> hot = {0,    0xCC, 0x200, 0x202, 0x204,       0x254,       0x256,
                                     2048, 2052, 2056,  2060,  2064 + 0x0C, 2064 + 0x1C, 2064 + 0xA4};
    for (const Bytes& seed : seeds) {
        // Ensures a whole first sector; the offsets from 2048 on belong to the table in the built
        // files.
        ASSERT_GE(seed.size(), 2048u);
        RunIfoFuzzInput(seed.data(), seed.size(), scratch);
        for (int i = 0; i < mutants; ++i) {
            const Bytes b = testing_support::Mutate(seed, hot, rng, 0, 16);
            RunIfoFuzzInput(b.data(), b.size(), scratch);
        }
    }
}

}  // namespace

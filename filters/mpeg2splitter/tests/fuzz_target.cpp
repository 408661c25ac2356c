/*
 * Runs arbitrary bytes through the stream parser or the IFO reader and aborts when a count, offset
 * or pointer that comes back breaks its bounds; failed parses are no error. A stream input goes
 * through opening, stream selection, two runs of Process and two time-stamp searches on one
 * parser, so what one stage leaves behind reaches the next. Chunk size, PES mode and early exit
 * derive from the input's size, so an input replays the same way. The pin factory owns the sinks
 * and is declared before the parser, so it outlives it.
 */
#include "fuzz_target.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "ifo_reader.h"
#include "ps_parser.h"
#include "support/pes_builder.h"

namespace mpeg2splitter_test {

namespace {

// Touches every delivered byte, so that a payload outside the input shows.
class TouchingSink : public mpeg2splitter::StreamSink {
public:
    HRESULT Deliver(const BYTE* data, LONG length, REFERENCE_TIME, BOOL) override {
        for (LONG i = 0; i < length; ++i) sum += data[i];
        return S_OK;
    }
    HRESULT AddMediaType(const CMediaType& mt) override {
        for (ULONG i = 0; i < mt.FormatLength(); ++i) sum += mt.Format()[i];
        types.push_back(mt);
        return S_OK;
    }
    // Fails until a type has been offered. Afterwards `pes` picks the second type if there is one;
    // with a single type the index stays 0, inside the vector.
    HRESULT GetConnectionType(CMediaType* mt) override {
        if (types.empty()) return VFW_E_NOT_CONNECTED;
        *mt = types[pes && types.size() > 1 ? 1 : 0];
        return S_OK;
    }
    std::vector<CMediaType> types;
    bool pes = false;
    // Unsigned, so the total may wrap on long inputs without undefined behaviour.
    unsigned sum = 0;
};

class TouchingFactory : public mpeg2splitter::StreamPinFactory {
public:
    HRESULT CreateStreamPin(LPCWSTR, mpeg2splitter::StreamSink** sink) override {
        sinks.push_back(std::make_unique<TouchingSink>());
        *sink = sinks.back().get();
        return S_OK;
    }
    // The parser gets raw pointers to these. They survive growth of the vector, which moves the
    // unique_ptrs and not the sinks.
    std::vector<std::unique_ptr<TouchingSink>> sinks;
};

// Process as the ring feeds it: each chunk appended to what is pending, which sits
// in a buffer of its own size so that a read past it shows.
void Feed(mpeg2splitter::CPsParser& parser, const uint8_t* data, size_t size, size_t chunk, bool headerOnly) {
    std::vector<BYTE> pending;
    for (size_t at = 0; at < size;) {
        const size_t n = std::min(chunk, size - at);
        pending.insert(pending.end(), data + at, data + at + n);
        at += n;
        std::vector<BYTE> exact(pending);
        LONG consumed = 0;
        // The last argument is true just for the chunk that reaches the end: 10 bytes in chunks of
        // 4 give calls at 4, 8 and 10, and the third passes true.
        parser.Process(exact.data(), static_cast<LONG>(exact.size()), &consumed, headerOnly, at == size);
        // Checked before the erase below, which would be undefined for a count outside the buffer.
        if (consumed < 0 || static_cast<size_t>(consumed) > exact.size()) std::abort();
        pending.erase(pending.begin(), pending.begin() + consumed);
    }
}

}  // namespace

void RunStreamFuzzInput(const uint8_t* data, size_t size) {
    const Bytes bytes(data, data + size);
    TouchingFactory pins;
    mpeg2splitter::CPsParser parser(&pins, 96);
    MemoryReader reader(bytes);
    const HRESULT opened = parser.Open(&reader);
    // DVD pins as an IFO would add them, and a selection.
    parser.CreateDvdStream(48, 0, 0);
    parser.CreateDvdStream(33, 0, 0);
    parser.CreateDvdStream(34, 2, 96);
    if (size % 3 == 0) parser.SelectStream(33, 0x81);
    if (size % 5 == 0 && !pins.sinks.empty()) pins.sinks.front()->pes = true;
    parser.RefreshDeliveryModes();
    // After a failed Open an even size still goes on, so Process also meets a parser that did not
    // open.
    if (FAILED(opened) && size % 2) return;
    // Gives 1 to 4099, for example 3821 for size 1. A chunk of 0 would keep Feed from ending.
    const size_t chunk = 1 + (size * 7919) % 4099;
    Feed(parser, data, size, chunk, size % 4 == 0);
    Feed(parser, data, size, 65536, false);
    // The time-stamp search over the whole input, and in the file as a seek probes it.
    std::vector<BYTE> exact(data, data + size);
    for (LONG at = 0; at < static_cast<LONG>(size);) {
        LONG consumed = 0;
        REFERENCE_TIME time = 0;
        const BYTE* payload = nullptr;
        const int found =
            parser.FindTimestamp(exact.data() + at, static_cast<LONG>(size) - at, &consumed, &time, &payload, TRUE);
        // A payload may start exactly at the end, when a header is the last thing in the input.
        if (found && (payload < exact.data() || payload > exact.data() + size)) std::abort();
        // Without progress the same offset would be searched for ever.
        if (consumed <= 0) break;
        at += consumed;
    }
    std::vector<BYTE> window;
    const LONGLONG length = static_cast<LONGLONG>(size);
    for (LONGLONG position : {LONGLONG{0}, length / 2, length - 1}) {
        mpeg2splitter::CPsParser::Stamp stamp;
        bool found = false;
        // For an empty input `length - 1` is -1, so the position is raised to 0.
        LONGLONG at = std::max<LONGLONG>(position, 0);
        parser.NextStamp(&reader, static_cast<LONGLONG>(size), static_cast<LONGLONG>(size), &at, window, &stamp,
                         &found);
        if (found && stamp.payloadLength > window.size()) std::abort();
    }
}

void RunIfoFuzzInput(const uint8_t* data, size_t size, const std::string& scratchPath) {
    FILE* f = std::fopen(scratchPath.c_str(), "wb");
    if (!f) return;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    for (int title : {0, 1, -1, 1000}) {
        StreamInfoBlock block;
        mpeg2splitter::InitStreamInfo(&block);
        if (mpeg2splitter::CIfoReader::Read(scratchPath.c_str(), title, &block)) {
            if (block.audioCount < 0 || block.audioCount > 8 || block.subpictureCount < 0 || block.subpictureCount > 32)
                std::abort();
        }
    }
}

}  // namespace mpeg2splitter_test

#ifdef MPEG2SPLITTER_LIBFUZZER
// Entry points for a coverage-guided fuzzer build (clang -fsanitize=fuzzer), one
// reader per build: MPEG2SPLITTER_FUZZ_IFO picks the IFO reader.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
#ifdef MPEG2SPLITTER_FUZZ_IFO
    // Made once per process, so each input overwrites the same scratch file.
    static const std::string path = [] {
        char name[] = "/tmp/ifo_fuzz_XXXXXX";
        int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        return std::string(name);
    }();
    mpeg2splitter_test::RunIfoFuzzInput(data, size, path);
#else
    mpeg2splitter_test::RunStreamFuzzInput(data, size);
#endif
    return 0;
}
#endif

#pragma once
// Stand-ins for the recording tests, handed out as plain COM objects and category
// entries so that tests which include the engine (and with it MFC) can use them:
// an MPEG encoder that records every call into its private interfaces, pass-through
// "compressors" with a configuration dialog, and audio compressors with output formats.
#include <atomic>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "dshow/dshow.h"
#include "dshow/graph.h"

namespace capture_test {

// What the encoder stand-in saw, as "Interface.position(arguments)" and
// "FileSink(path)", and how it behaves.
struct FakeEncoderLog {
    std::mutex lock;
    std::vector<std::string> calls;
    int fileCount = 0;            // what IMpegEncoderOutput method 3 answers
    bool failPause = false;       // the graph then refuses to run
    bool withoutLongDvd = false;  // no IMpegEncoderLongDvd
    std::atomic<int> videoSamples{0};
    std::atomic<int> audioSamples{0};

    HRESULT Add(const char* iface, int position, std::initializer_list<int> args);
    void AddText(const std::string& call);
    std::vector<std::string> Take();
};

// A new encoder stand-in (video input 0, audio input 1) with one reference.
IBaseFilter* CreateFakeMpegEncoder(std::shared_ptr<FakeEncoderLog> log);
// Makes CoCreateInstance(CLSID_MpegEncoder) create stand-ins sharing `log`; returns the
// cookie for CoRevokeClassObject.
DWORD RegisterFakeMpegEncoder(std::shared_ptr<FakeEncoderLog> log);

// The configuration dialog calls of the pass-through compressors.
struct DialogLog {
    std::atomic<int> queries{0};
    std::atomic<int> shown{0};
    HWND owner = nullptr;
};

// A compressor category entry whose filter passes `major` through unchanged and offers
// IAMVfwCompressDialogs (video only); `refuse` makes it accept no input at all.
dshow::DeviceEntry PassThroughCompressor(const std::u16string& name, const GUID& major, DialogLog* dialogs,
                                         bool refuse = false);

struct AudioFormatEntry {
    WORD channels;
    DWORD samplesPerSec;
    WORD bitsPerSample;
};
// An audio compressor category entry whose filter's output pin lists these formats
// through IAMStreamConfig; capability `failing` answers E_FAIL.
dshow::DeviceEntry AudioCompressorWithFormats(const std::u16string& name, std::vector<AudioFormatEntry> formats,
                                              int failing = -1);

}  // namespace capture_test

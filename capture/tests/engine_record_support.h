#pragma once
// What the recording tests share: an engine opened on the built-in devices with the
// filter modules registered, a window that receives its completion messages, and
// ffprobe's view of the files it writes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>
#include "capture/capture_engine.h"
#include "dshow/devices.h"
#include "dshow/filters.h"
#include "testing/temp_dir.h"
#include "user/user.h"

namespace record_test {

inline std::string Output(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// ffprobe's facts of a file: "v.codec_name", "v.width", "v.r_frame_rate", "a.codec_name",
// "a.sample_rate", "a.channels", "duration", "format_name"...
inline std::map<std::string, std::string> Probe(const std::string& path) {
    std::string out = Output("ffprobe -v error -show_entries "
                             "stream=codec_type,codec_name,width,height,r_frame_rate,sample_rate,channels,start_time,duration,nb_frames:"
                             "format=duration,format_name -of default=nw=0 '" + path + "' 2>/dev/null");
    std::map<std::string, std::string> result, stream;
    bool inStream = false;
    size_t at = 0;
    while (at < out.size()) {
        size_t end = out.find('\n', at);
        std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? out.size() : end + 1;
        if (line == "[STREAM]") {
            inStream = true;
            stream.clear();
            continue;
        }
        if (line == "[/STREAM]") {
            inStream = false;
            const std::string& type = stream["codec_type"];
            std::string prefix = type == "video" ? "v." : type == "audio" ? "a." : "other.";
            for (auto& [key, value] : stream) result[prefix + key] = value;
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        (inStream ? stream : result)[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return result;
}

inline double Number(const std::map<std::string, std::string>& facts, const std::string& key) {
    auto it = facts.find(key);
    return it == facts.end() || it->second.empty() || it->second == "N/A" ? -1 : std::atof(it->second.c_str());
}

inline long long FileSize(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

inline void RegisterModule(const std::string& module) {
    const std::string bin = testing_support::BinDir();
    const std::string command = "'" + bin + "/regsvr32' /s '" + bin + "/" + module + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

inline CString Ansi(const char16_t* wide) { return CString(wide); }

struct Completion {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// An engine on the built-in devices, with the modules its chains create registered in
// the test's own registry.
class EngineFixture : public testing_support::TempDirTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        dshow::RegisterSystemFilters();
        dshow::RegisterCaptureDevices();
        for (const char* module : {"KVColorSpaceConverter.so", "KVVideoDownSampler.so", "kvmpeg2enc.so"})
            RegisterModule(module);
        window = CreateWindowEx(0, "STATIC", "video", WS_POPUP, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        engine.reset();
        if (window) DestroyWindow(window);
        CoUninitialize();
    }

    // Opens on the named devices, sets the capture size and starts the preview.
    void OpenAndPreview(const char16_t* video, CString audio, int width, int height, BOOL pal = FALSE) {
        engine = std::make_unique<CCaptureEngine>();
        ASSERT_TRUE(engine->Open(window, window, Ansi(video), audio, pal ? AnalogVideo_PAL_B : AnalogVideo_NTSC_M,
                                 FALSE, TRUE));
        int w = width, h = height;
        ASSERT_TRUE(engine->SetCaptureSize(&w, &h, TRUE));
        ASSERT_TRUE(engine->StartPreview());
    }

    // The completion messages posted to the window since the last call.
    std::vector<Completion> TakeCompletions() {
        std::vector<Completion> out;
        MSG msg;
        while (PeekMessage(&msg, window, WM_CAPTURE_MPEG_DONE, WM_CAPTURE_WMV_DONE, PM_REMOVE))
            out.push_back({msg.message, msg.wParam, msg.lParam});
        return out;
    }

    HWND window = nullptr;
    std::unique_ptr<CCaptureEngine> engine;
};

}  // namespace record_test

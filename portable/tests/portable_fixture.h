#pragma once
// What Portavid's tests share: a message pump, clips made by the ffmpeg program,
// and a stand-in encoder that records its arguments and acts as told.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <sys/stat.h>

#include <memory>
#include <vector>

#include "portable/conversion_dlg.h"
#include "testing/temp_dir.h"
#include "testing/window_support.h"
#include "ui/registry_helpers.h"
#include "user/test_hooks.h"
#include "win32/windows.h"

namespace portable_test {

using testing_support::Pump;
using testing_support::PumpUntil;

enum class Clip { MpegPs, Avi, Wmv };

// A short clip with picture and sound, made by the ffmpeg program.
inline bool MakeClip(const std::string& path, Clip kind, double seconds = 1, const char* size = "160x120") {
    const char* codecs = kind == Clip::MpegPs ? "-c:v mpeg2video -c:a mp2 -f vob"
                         : kind == Clip::Avi  ? "-c:v mpeg4 -c:a pcm_s16le -f avi"
                                              : "-c:v wmv2 -c:a wmav2 -f asf";
    const std::string command = "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=" + std::string(size) +
                                ":rate=25 -f lavfi -i sine=frequency=440:sample_rate=44100 -t " +
                                std::to_string(seconds) + " " + codecs + " '" + path + "'";
    return std::system(command.c_str()) == 0;
}

// The installation folder's "ffmpeg" replaced by a script: it writes its arguments,
// one a line, to args.txt beside it and then does what the file "mode" says:
//   ok         reports progress, writes the output, ends the report, exits 0
//   fail       prints an error and exits 1 at once
//   failafter  reports progress and writes part of the output, then exits 1
//   sleep      writes part of the output and sleeps (until it is ended)
//   noreport   writes the output and exits 0 without ending its report
class StubEncoder {
public:
    explicit StubEncoder(const testing_support::TempDir& tmp) : folder_(tmp.file("bin")) {
        std::system(("mkdir -p '" + folder_ + "'").c_str());
        testing_support::TempDir::WriteFile(folder_ + "/ffmpeg", kScript);
        std::system(("chmod +x '" + folder_ + "/ffmpeg'").c_str());
        SetMode("ok");
        WriteRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "AppPath", (folder_ + "/").c_str());
    }
    void SetMode(const std::string& mode) const { testing_support::TempDir::WriteFile(folder_ + "/mode", mode); }
    // The arguments of the last run after the program's name; empty when it never ran.
    std::vector<std::string> Arguments() const {
        std::vector<std::string> args;
        std::string text;
        FILE* f = std::fopen((folder_ + "/args.txt").c_str(), "rb");
        if (!f) return args;
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
        std::fclose(f);
        size_t start = 0;
        for (size_t nul; (nul = text.find('\0', start)) != std::string::npos; start = nul + 1)
            args.push_back(text.substr(start, nul - start));
        return args;
    }
    int Runs() const {
        FILE* f = std::fopen((folder_ + "/runs.txt").c_str(), "rb");
        if (!f) return 0;
        int runs = 0;
        for (int c; (c = std::fgetc(f)) != EOF;) runs += c == '\n';
        std::fclose(f);
        return runs;
    }
    const std::string& folder() const { return folder_; }

private:
    static constexpr const char* kScript = R"SH(#!/bin/sh
here=$(dirname "$0")
printf '%s\0' "$@" > "$here/args.txt"
echo run >> "$here/runs.txt"
for last; do :; done
out=${last#file:}
case "$(cat "$here/mode")" in
ok)
  printf 'out_time_us=500000\nprogress=continue\n'
  printf 'clip' > "$out"
  printf 'out_time_us=1000000\nprogress=end\n'
  exit 0 ;;
fail)
  echo "Unrecognized option 'title'." >&2
  exit 1 ;;
failafter)
  printf 'out_time_us=400000\nprogress=continue\n'
  printf 'part' > "$out"
  echo "Conversion failed!" >&2
  exit 1 ;;
sleep)
  printf 'part' > "$out"
  printf 'out_time_us=100000\nprogress=continue\n'
  exec sleep 30 ;;
noreport)
  printf 'clip' > "$out"
  exit 0 ;;
esac
exit 3
)SH";
    std::string folder_;
};

using portable::PlayerMode;
using testing_support::TempDir;

inline bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

inline std::vector<std::string> Column(CConversionDlg& dlg, int column) {
    std::vector<std::string> texts;
    CMediaFileList& list = dlg.FileList();
    for (int row = 0; row < list.GetItemCount(); ++row) texts.push_back(std::string(list.GetItemText(row, column)));
    return texts;
}

class ConversionDialog : public ::testing::Test {
protected:
    void SetUp() override {
        UserTakeShownMessageBoxes();
        UserTakeShownFolderChoosers();
        root_ = tmp.file("out");
        WriteRegString(HKEY_CURRENT_USER, SUITE_REGISTRY_KEY, "OutFolder", root_.c_str());
    }
    void TearDown() override {
        if (dlg_) {
            if (dlg_->m_hWnd) dlg_->DestroyWindow();
            dlg_.reset();
        }
    }
    CConversionDlg& Open(PlayerMode mode, const std::string& list = "") {
        dlg_ = std::make_unique<CConversionDlg>();
        dlg_->m_mode = mode;
        dlg_->m_listFile = list.c_str();
        EXPECT_TRUE(dlg_->Create(CConversionDlg::IDD));
        dlg_->ShowWindow(SW_SHOW);
        Pump();
        return *dlg_;
    }
    // The list's rows once the list file has been read (timer 100).
    void WaitForRows(size_t count) {
        PumpUntil([&] { return static_cast<size_t>(dlg_->FileList().GetItemCount()) >= count; }, 20000);
        PumpUntil([] { return false; }, 300);
    }
    void Click(int id) { dlg_->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    // Starts the conversion and waits for its end (the last box shown).
    std::vector<ShownMessageBox> Convert() {
        Click(CConversionDlg::IDC_START);
        EXPECT_TRUE(PumpUntil([&] { return !dlg_->IsConverting(); }, 30000));
        Pump();
        return UserTakeShownMessageBoxes();
    }
    std::string Text(int id) {
        CString text;
        dlg_->GetDlgItemText(id, text);
        return std::string(text);
    }

    TempDir tmp;
    std::string root_;
    std::unique_ptr<CConversionDlg> dlg_;
};

}  // namespace portable_test

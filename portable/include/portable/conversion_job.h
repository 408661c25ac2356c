#pragma once
// One conversion of the listed files, run on a worker thread: the encoder once per
// file, its progress and its end handed to the dialog as posted messages only.
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "portable/profiles.h"
#include "user/winuser.h"

namespace portable {

// Posted by the worker to the dialog. The lParam objects belong to the receiver.
enum : UINT {
    WM_CONVERSION_ROW = WM_APP + 0x40,  // lParam RowStarted*
    WM_CONVERSION_PROGRESS,             // wParam bar position, lParam percent shown
    WM_CONVERSION_ROW_FAILED,           // wParam row, lParam RowFailed*
    WM_CONVERSION_FINISHED,             // lParam ConversionSummary*
};

struct RowStarted {
    int row;
    std::string outputPath;
    std::string inputName;
    std::string outputName;
};

struct RowFailed {
    int row;
    std::string inputName;
    std::string reason;  // the encoder's last message, or why it did not start
};

struct ConversionSummary {
    bool noFiles = false;
    std::vector<RowFailed> failed;
};

// Frees the object a posted conversion message carries, for a message that will not be handled.
void DiscardConversionMessage(UINT message, LPARAM lParam);

struct ConversionItem {
    int row;
    std::string input;
};

// The progress shown for a percent: the bar holds at 90, with 95 in the text, until the run ends.
struct ProgressShown {
    int bar;
    int percent;
};
ProgressShown ShowProgress(int percent);
// The bytes the profile makes of that many seconds: (kbit/s + bit/s / 1000) x seconds x 1024 / 8.
long long ExpectedOutputBytes(const ConversionSettings& settings, double seconds);
// Percent of the expected size written; 100 when nothing is expected.
int PercentOfSize(long long size, long long expected);
// Percent of the duration reached; 100 when the duration is unknown.
int PercentOfTime(double outTime, double duration);

class ConversionJob {
public:
    using DurationProbe = std::function<double(const std::string& path)>;

    ConversionJob(HWND notify, const ConversionSettings& settings, std::string encoderPath, std::string outputFolder,
                  std::vector<ConversionItem> items, DurationProbe probe);

    // The worker thread's body.
    void Run();
    // From the UI thread: the running encoder gets one second to end, then it is
    // ended, its partial output deleted, and the worker stops without a summary.
    void RequestStop() { m_stop = true; }

    static UINT ThreadProc(LPVOID job);

private:
    bool ConvertOne(const ConversionItem& item, RowFailed* failure);
    void Post(UINT message, WPARAM wParam, LPARAM lParam) const;

    HWND m_notify;
    ConversionSettings m_settings;
    std::string m_encoderPath;
    std::string m_outputFolder;
    std::vector<ConversionItem> m_items;
    DurationProbe m_probe;
    std::atomic<bool> m_stop{false};
};

}  // namespace portable

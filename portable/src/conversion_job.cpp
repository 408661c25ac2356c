// The worker's conversion of the listed files: one encoder run per file, progress
// from the encoder's report (from the output's size until the first report).
#include "portable/conversion_job.h"

#include "portable/encoder_run.h"
#include "win32/windows.h"

namespace portable {

namespace {

// Converts a list of clips one after another and reports to a window through posted messages. Run
// walks the items, ConvertOne starts an EncoderRun for each and polls it, and Post sends the row,
// the percentages, a failure and the closing summary to m_notify. Row, failure and summary
// messages carry a heap object in lParam, which belongs to the receiver and is freed by
// DiscardConversionMessage if nobody handles it. Once m_stop is set, the current encoder is ended,
// its output is deleted and no summary is posted.
constexpr DWORD kPollMs = 250;
constexpr DWORD kStopGraceMs = 1000;

// Returns -1 when the file can't be queried, so a file that doesn't exist yet differs from one of
// 0 bytes.
long long SizeOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA info;
    if (!::GetFileAttributesEx(path.c_str(), GetFileExInfoStandard, &info)) return -1;
    return static_cast<long long>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
}

}  // namespace

void DiscardConversionMessage(UINT message, LPARAM lParam) {
    switch (message) {
        case WM_CONVERSION_ROW:
            delete reinterpret_cast<RowStarted*>(lParam);
            break;
        case WM_CONVERSION_ROW_FAILED:
            delete reinterpret_cast<RowFailed*>(lParam);
            break;
        case WM_CONVERSION_FINISHED:
            delete reinterpret_cast<ConversionSummary*>(lParam);
            break;
        default:
            break;
    }
}

// From 90 percent on, the result stays at {90, 95}, because both measures are estimates; 100 is
// posted only after the encoder has succeeded. So 89 gives {89, 89} and 97 gives {90, 95}.
ProgressShown ShowProgress(int percent) {
    if (percent >= 90) return {90, 95};
    return {percent < 0 ? 0 : percent, percent < 0 ? 0 : percent};
}

long long ExpectedOutputBytes(const ConversionSettings& s, double seconds) {
    // Video bits are cut to whole kilobits: 216000 bit/s and 96 kbps audio make 312, which over 10
    // seconds gives 312 * 10 * 1024 / 8 = 399360 bytes.
    const long long kbps = s.audioKbps + s.videoBitsPerSecond / 1000;
    return static_cast<long long>(kbps * seconds * 1024 / 8);
}

int PercentOfSize(long long size, long long expected) {
    // Without a known duration the expected size is 0; answering 100 avoids the division and
    // ShowProgress then holds the display below the end.
    if (expected <= 0) return 100;
    return static_cast<int>(static_cast<double>(size) / static_cast<double>(expected) * 100);
}

int PercentOfTime(double outTime, double duration) {
    if (duration <= 0) return 100;
    return static_cast<int>(outTime / duration * 100);
}

ConversionJob::ConversionJob(HWND notify, const ConversionSettings& settings, std::string encoderPath,
                             std::string outputFolder, std::vector<ConversionItem> items, DurationProbe probe)
    : m_notify(notify),
      m_settings(settings),
      m_encoderPath(std::move(encoderPath)),
      m_outputFolder(std::move(outputFolder)),
      m_items(std::move(items)),
      m_probe(std::move(probe)) {}

UINT ConversionJob::ThreadProc(LPVOID job) {
    static_cast<ConversionJob*>(job)->Run();
    return 0;
}

void ConversionJob::Post(UINT message, WPARAM wParam, LPARAM lParam) const {
    ::PostMessage(m_notify, message, wParam, lParam);
}

void ConversionJob::Run() {
    auto* summary = new ConversionSummary;
    summary->noFiles = m_items.empty();
    for (const ConversionItem& item : m_items) {
        if (m_stop) break;
        RowFailed failure{item.row, FileNameOf(item.input), ""};
        // A conversion cut short by m_stop also returns false, but must not be counted or reported
        // as a failure.
        if (!ConvertOne(item, &failure) && !m_stop) {
            summary->failed.push_back(failure);
            // The message gets its own copy, since the receiver deletes it while the summary keeps
            // the other.
            Post(WM_CONVERSION_ROW_FAILED, static_cast<WPARAM>(item.row),
                 reinterpret_cast<LPARAM>(new RowFailed(failure)));
        }
    }
    if (m_stop) {
        // The summary was never posted, so it still belongs to this method.
        delete summary;
        return;
    }
    Post(WM_CONVERSION_FINISHED, 0, reinterpret_cast<LPARAM>(summary));
}

bool ConversionJob::ConvertOne(const ConversionItem& item, RowFailed* failure) {
    const double duration = m_probe ? m_probe(item.input) : 0;
    // The folder is scanned again for each PSP clip, so a finished output raises the next number
    // and a deleted one frees its number for reuse.
    const int number =
        m_settings.mode == PlayerMode::Psp ? HighestOutputNumber(m_outputFolder, m_settings.format) + 1 : 0;
    const std::string outputName = OutputFileName(m_settings, number, item.input);
    const std::string output = m_outputFolder + outputName;
    Post(WM_CONVERSION_ROW, 0,
         reinterpret_cast<LPARAM>(new RowStarted{item.row, output, failure->inputName, outputName}));

    EncoderRun run;
    if (!run.Start(EncoderArguments(m_encoderPath, m_settings, item.input, output, TitleOf(item.input)))) {
        failure->reason = "The encoder " + m_encoderPath + " could not be started.";
        return false;
    }
    const long long expected = ExpectedOutputBytes(m_settings, duration);
    int lastPercent = -1;
    for (;;) {
        if (m_stop) {
            // An encoder still running after kStopGraceMs is terminated. The endless wait then
            // makes sure the process is gone before its output file is deleted.
            if (!run.Wait(kStopGraceMs)) run.Terminate();
            run.Wait(INFINITE);
            ::DeleteFile(output.c_str());
            return false;
        }
        if (run.Wait(kPollMs)) break;
        int percent;
        if (run.Progress().HasReport()) {
            percent = PercentOfTime(run.Progress().OutTimeSeconds(), duration);
        } else {
            const long long size = SizeOf(output);
            // While no output file exists the last percentage is kept, so nothing is posted; the
            // starting value of -1 is also held back by the test below.
            percent = size < 0 ? lastPercent : PercentOfSize(size, expected);
        }
        if (percent != lastPercent && percent >= 0) {
            const ProgressShown shown = ShowProgress(percent);
            Post(WM_CONVERSION_PROGRESS, static_cast<WPARAM>(shown.bar), shown.percent);
            lastPercent = percent;
        }
    }
    if (run.Succeeded()) {
        Post(WM_CONVERSION_PROGRESS, 100, 100);
        return true;
    }
    // A partial file would look like a finished clip on the player.
    ::DeleteFile(output.c_str());
    // The encoder's last message usually says most about the failure; the exit code is the
    // fallback when it wrote nothing.
    failure->reason = run.Messages().LastLine();
    if (failure->reason.empty())
        failure->reason = "The encoder ended with code " + std::to_string(run.ExitCode()) + ".";
    return false;
}

}  // namespace portable

// The encoder's process, its two pipes and the reading of its progress report.
#include "portable/encoder_run.h"

#include <charconv>
#include <cstring>

namespace portable {

namespace {

// Splits bytes into lines, carrying an unfinished line over to the next call.
template <typename OnLine>
void SplitLines(std::string& partial, const char* bytes, size_t count, OnLine onLine) {
    // CR and LF each end a line, so "a=1\r\nb" yields "a=1" and an empty line, and keeps "b" until
    // more bytes arrive.
    partial.append(bytes, count);
    size_t start = 0;
    for (size_t nl; (nl = partial.find_first_of("\r\n", start)) != std::string::npos; start = nl + 1)
        onLine(partial.substr(start, nl - start));
    partial.erase(0, start);
}

// Reads what waits in a pipe, without blocking; FALSE once the pipe is empty and closed.
template <typename Sink>
bool ReadWaiting(HANDLE pipe, Sink& sink) {
    if (!pipe) return false;
    for (;;) {
        DWORD waiting = 0;
        // ReadFile would block on an empty pipe, so the waiting count is asked for first. The call
        // fails once the pipe is broken and drained.
        if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr)) return false;
        if (waiting == 0) return true;
        char buffer[4096];
        DWORD got = 0;
        // Asking for no more than what waits lets the read return at once; longer output is taken
        // in 4096-byte pieces by the loop.
        if (!::ReadFile(pipe, buffer, waiting < sizeof buffer ? waiting : sizeof buffer, &got, nullptr) || got == 0)
            return false;
        sink.Feed(buffer, got);
    }
}

}  // namespace

void ProgressReader::Feed(const char* bytes, size_t count) {
    SplitLines(m_partial, bytes, count, [this](const std::string& line) { Line(line); });
}

void ProgressReader::Line(const std::string& line) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) return;
    // Only the first '=' separates, so a value may contain others.
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "out_time_us" || key == "out_time_ms") {
        // Both are microseconds; "N/A" before the first frame.
        long long micro = 0;
        auto r = std::from_chars(value.data(), value.data() + value.size(), micro);
        // The whole value must be a number that isn't negative, otherwise the last good time
        // stays: "1500000" gives 1.5 seconds, "N/A" changes nothing.
        if (r.ec == std::errc() && r.ptr == value.data() + value.size() && micro >= 0) m_outTime = micro / 1e6;
    } else if (key == "progress") {
        m_ended = value == "end";
    }
}

void MessageTail::Feed(const char* bytes, size_t count) {
    SplitLines(m_partial, bytes, count, [this](const std::string& line) {
        // A CR LF pair produces an empty line, which would push out real messages and spoil
        // LastLine.
        if (line.empty()) return;
        m_lines.push_back(line);
        if (m_lines.size() > m_keep) m_lines.pop_front();
    });
}

std::vector<std::string> MessageTail::Lines() const {
    std::vector<std::string> lines(m_lines.begin(), m_lines.end());
    if (!m_partial.empty()) lines.push_back(m_partial);
    return lines;
}

std::string MessageTail::LastLine() const {
    // A process may end without a final line break, so an unfinished line counts as the newest.
    if (!m_partial.empty()) return m_partial;
    return m_lines.empty() ? std::string() : m_lines.back();
}

EncoderRun::~EncoderRun() {
    // An encoder must not outlive its object: it is terminated and waited for before the handles
    // close.
    if (m_process && ExitCode() == STILL_ACTIVE) {
        Terminate();
        ::WaitForSingleObject(m_process, INFINITE);
    }
    Close();
}

BOOL EncoderRun::Start(const std::vector<std::string>& args) {
    // One object runs one process; a second Start would overwrite handles still in use.
    if (args.empty() || m_process) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string commandLine;
    for (const std::string& arg : args) {
        if (!commandLine.empty()) commandLine += ' ';
        // Each argument is quoted by itself, so spaces and quotes in file names survive the
        // joining into one command line.
        commandLine += win32::QuoteArgument(arg);
    }
    HANDLE reportWrite = nullptr, messageWrite = nullptr;
    if (!::CreatePipe(&m_reportPipe, &reportWrite, nullptr, 0)) return FALSE;
    if (!::CreatePipe(&m_messagePipe, &messageWrite, nullptr, 0)) {
        ::CloseHandle(reportWrite);
        Close();
        return FALSE;
    }
    HANDLE nothing =
        ::CreateFile("/dev/null", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    STARTUPINFO startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    startup.hStdInput = nothing;
    startup.hStdOutput = reportWrite;
    startup.hStdError = messageWrite;
    PROCESS_INFORMATION info{};
    BOOL started = ::CreateProcess(args[0].c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                   &startup, &info);
    // The error is saved now because the CloseHandle calls below may change it, and the caller
    // needs the one from CreateProcess.
    const DWORD error = ::GetLastError();
    // Only the child keeps the write ends: the pipes break when it ends.
    for (HANDLE h : {reportWrite, messageWrite, nothing})
        if (h && h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    if (!started) {
        Close();
        ::SetLastError(error);
        return FALSE;
    }
    m_process = info.hProcess;
    m_thread = info.hThread;
    return TRUE;
}

// Both pipes have to be emptied while the encoder runs. If one filled up, the encoder would block
// on writing and never end.
void EncoderRun::Drain() {
    ReadWaiting(m_reportPipe, m_progress);
    ReadWaiting(m_messagePipe, m_messages);
}

BOOL EncoderRun::Wait(DWORD ms) {
    if (!m_process) return TRUE;
    // Tick counts are subtracted unsigned, so the elapsed time stays right when the counter wraps
    // to zero.
    const DWORD start = ::GetTickCount();
    for (;;) {
        Drain();
        const DWORD spent = ::GetTickCount() - start;
        // The wait is cut into slices of at most 50 ms so that the pipes are drained in between.
        // With ms 250 and 230 spent, the last slice is 20; a timeout of 0 tests the process once.
        const DWORD step = ms == INFINITE ? 50 : (spent >= ms ? 0 : (ms - spent < 50 ? ms - spent : 50));
        if (::WaitForSingleObject(m_process, step) == WAIT_OBJECT_0) {
            // The rest of both reports: until both write ends are gone, or briefly
            // when a leftover child of the encoder still holds one.
            for (int i = 0; i < 100; ++i) {
                bool open = ReadWaiting(m_reportPipe, m_progress);
                // The read stands before "|| open" so that it runs even when the first pipe is
                // still open. The loop ends after 100 passes of 5 ms, about half a second.
                open = ReadWaiting(m_messagePipe, m_messages) || open;
                if (!open) break;
                ::Sleep(5);
            }
            return TRUE;
        }
        if (ms != INFINITE && ::GetTickCount() - start >= ms) return FALSE;
    }
}

void EncoderRun::Terminate() {
    if (m_process && ExitCode() == STILL_ACTIVE) ::TerminateProcess(m_process, 1);
}

DWORD EncoderRun::ExitCode() const {
    // STILL_ACTIVE also stands for no process or a failed query, so Succeeded can't take either
    // for an exit code of 0.
    DWORD code = STILL_ACTIVE;
    if (!m_process || !::GetExitCodeProcess(m_process, &code)) return STILL_ACTIVE;
    return code;
}

// Exit code 0 alone isn't enough: the report must also have closed with "progress=end".
bool EncoderRun::Succeeded() const { return ExitCode() == 0 && m_progress.Ended(); }

void EncoderRun::Close() {
    // Each handle is cleared after closing, which makes a second Close, such as the destructor's
    // after a failed Start, do nothing.
    for (HANDLE* h : {&m_process, &m_thread, &m_reportPipe, &m_messagePipe}) {
        if (*h) ::CloseHandle(*h);
        *h = nullptr;
    }
}

}  // namespace portable

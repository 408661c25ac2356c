#pragma once
// One run of the outside encoder: started with an argument vector, standard input
// closed, its progress report read from one pipe and its messages drained from
// another, so that it never blocks on a full pipe.
#include <deque>
#include <string>
#include <vector>

#include "win32/windows.h"

namespace portable {

// What the encoder's "-progress" report has said so far.
class ProgressReader {
public:
    // Takes the next bytes of the report; lines may arrive in pieces.
    void Feed(const char* bytes, size_t count);
    // The output time of the last report, in seconds; -1 before the first.
    double OutTimeSeconds() const { return m_outTime; }
    // TRUE once a report has ended with "progress=end".
    bool Ended() const { return m_ended; }
    bool HasReport() const { return m_outTime >= 0; }

private:
    void Line(const std::string& line);
    std::string m_partial;
    double m_outTime = -1;
    bool m_ended = false;
};

// The encoder's messages: only the last lines are kept.
class MessageTail {
public:
    explicit MessageTail(size_t keep = 8) : m_keep(keep) {}
    void Feed(const char* bytes, size_t count);
    // The kept lines, oldest first (a last line without its newline included).
    std::vector<std::string> Lines() const;
    // The last non-empty line, or "".
    std::string LastLine() const;

private:
    size_t m_keep;
    std::string m_partial;
    std::deque<std::string> m_lines;
};

class EncoderRun {
public:
    EncoderRun() = default;
    ~EncoderRun();  // ends a process that still runs
    EncoderRun(const EncoderRun&) = delete;
    EncoderRun& operator=(const EncoderRun&) = delete;

    // Starts args[0] with the arguments; FALSE (last error set) when it cannot start.
    BOOL Start(const std::vector<std::string>& args);
    // Waits up to `ms` for the process to end while reading both pipes; TRUE once it has ended.
    BOOL Wait(DWORD ms);
    // Ends the process at once.
    void Terminate();
    // The exit code once ended, else STILL_ACTIVE.
    DWORD ExitCode() const;
    // Ended with code 0 after a complete report.
    bool Succeeded() const;

    const ProgressReader& Progress() const { return m_progress; }
    const MessageTail& Messages() const { return m_messages; }

private:
    void Drain();
    void Close();

    HANDLE m_process = nullptr;
    HANDLE m_thread = nullptr;
    HANDLE m_reportPipe = nullptr;
    HANDLE m_messagePipe = nullptr;
    ProgressReader m_progress;
    MessageTail m_messages;
};

}  // namespace portable

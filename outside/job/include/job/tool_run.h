#pragma once
// Runs a tool from an argument vector (never a shell), with no input (stdin on
// /dev/null), in its own process group so that a stop reaches everything it started.
// Its messages (stderr) are kept; its output (stdout) goes to a sink when given.
#include <functional>
#include <string>
#include <vector>

#include "job/job_control.h"

namespace outside_job {

struct ToolResult {
    bool started = false;
    bool stopped = false;       // the job was stopped while the tool ran
    int exitCode = -1;          // 128 + signal when it was killed
    bool outputFailed = false;  // the sink refused the output
    std::string messages;       // the end of what it wrote to stderr

    bool Succeeded() const { return started && !stopped && !outputFailed && exitCode == 0; }
    // "<tool>: exit code N: <messages>" for an error report.
    std::string Describe(const std::string& tool) const;
};

// Receives the tool's standard output; false stops the tool.
using OutputSink = std::function<bool(const char* data, size_t size)>;

// Runs argv[0] (looked up along PATH) and waits for it. Without a sink stdout is
// kept with the messages.
ToolResult RunTool(const std::vector<std::string>& argv, JobControl& job, const OutputSink& sink = nullptr,
                   const std::string& workingFolder = "");

}  // namespace outside_job

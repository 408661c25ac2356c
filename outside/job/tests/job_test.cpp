// The job rules: stops reach only the running job, the end of the source is latched for
// the job that uses it, and tools run with no input, in their own group, exit codes kept.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "job/tool_run.h"
#include "testing/media_probe.h"
#include "testing/temp_dir.h"

using outside_job::JobControl;
using outside_job::JobScope;
using outside_job::RunTool;

namespace {

TEST(JobControl, AnIdleStopIsForgottenAndOneJobRunsAtATime) {
    JobControl job;
    job.Stop();
    {
        JobScope scope(job);
        ASSERT_TRUE(scope.Began());
        EXPECT_FALSE(job.Stopped()) << "a stop before the job does not reach it";
        JobScope second(job);
        EXPECT_FALSE(second.Began());
        job.Stop();
        EXPECT_TRUE(job.Stopped());
        EXPECT_TRUE(job.WaitStop(10));
    }
    JobScope next(job);
    ASSERT_TRUE(next.Began());
    EXPECT_FALSE(job.Stopped()) << "a stop ends its own job only";
}

TEST(JobControl, TheEndOfTheSourceWaitsForTheJobAndEndsWithIt) {
    JobControl job;
    job.EndSource();  // the caller finishes the source before the job starts
    {
        JobScope scope(job);
        EXPECT_TRUE(job.SourceEnded());
        EXPECT_FALSE(job.WaitStop(1000)) << "wakes at once without a stop";
    }
    EXPECT_FALSE(job.SourceEnded());
    job.EndSource();
    job.Stop();  // no job came: the stale end is dropped
    EXPECT_FALSE(job.SourceEnded());
}

TEST(RunTool, ExitCodesMessagesAndOutputAreKept) {
    JobControl job;
    JobScope scope(job);
    std::string out;
    auto sink = [&](const char* d, size_t n) {
        out.append(d, n);
        return true;
    };
    auto r = RunTool({"sh", "-c", "printf 'abc'; echo oops >&2; exit 3"}, job, sink);
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_FALSE(r.Succeeded());
    EXPECT_EQ(out, "abc");
    EXPECT_EQ(r.messages, "oops\n");

    // No input: a tool reading stdin sees its end at once.
    r = RunTool({"sh", "-c", "cat; echo done"}, job);
    EXPECT_TRUE(r.Succeeded());
    EXPECT_EQ(r.messages, "done\n");

    // An argument is never a command.
    r = RunTool({"echo", "$(touch /tmp/never); x"}, job);
    EXPECT_EQ(r.messages, "$(touch /tmp/never); x\n");

    r = RunTool({"no-such-tool-of-ours"}, job);
    EXPECT_FALSE(r.started);
}

TEST(RunTool, AStopKillsTheToolAndWhatItStarted) {
    testing_support::TempDir tmp;
    JobControl job;
    JobScope scope(job);
    const std::string marker = tmp.file("late");
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        job.Stop();
    });
    const auto start = std::chrono::steady_clock::now();
    // The child starts a grandchild that would write the marker after two seconds.
    auto r = RunTool({"sh", "-c", "(sleep 2; touch '" + marker + "') & sleep 30"}, job);
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(r.stopped);
    EXPECT_FALSE(r.Succeeded());
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_EQ(testing_support::FileSize(marker), -1) << "the whole group went";
}

}  // namespace

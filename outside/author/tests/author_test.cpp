// The authoring library on real files: an authoring document and a program stream give
// DVD folders with one title that lsdvd reads; hostile documents and stops end without
// a completion message and without hanging.
#include <gtest/gtest.h>

#include <future>
#include <string>

#include "author/kvdvdauthor.h"
#include "job_test/disc_road.h"
#include "testing/media_probe.h"
#include "testing/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using testing_support::FileSize;
using testing_support::TempDir;

// The document the wizard writes, for a work folder and its program stream.
std::string Document(const std::string& folder, const std::string& stream, const std::string& extra = "") {
    // The folder must end in '/', and extra lands after the root's end tag. Three of the four
    // chapter times lie beyond the short streams used here, so the tests also cover chapters past
    // the end.
    return "<kvdvdauthor output=\"" + folder + "\" jumppad=\"on\"><vmg><fppgc>jump title 1;</fppgc></vmg>" +
           "<vts><title><pgc><vob path=\"" + stream +
           "\" chapters=\"00:00:00.0,00:10:00.0,00:20:00.0,03:50:00.0\"/></pgc></title></vts></kvdvdauthor>" + extra +
           "\n";
}

class AuthorTest : public testing_support::TempDirTest {
protected:
    void TearDown() override { kvdvdauthor_Stop(); }
    std::future<int> Author(const std::string& document) {
        HWND hwnd = window.Handle();
        // The call blocks until the job ends, so it needs a thread of its own. The lambda copies
        // the document path and the window handle, because the caller's string may be gone before
        // the thread reads it.
        return std::async(std::launch::async, [=] { return kvdvdauthor(document.c_str(), hwnd, 1, 1); });
    }
    job_test::NotifyWindow window;
};

// Runs the whole road once for each picture height, as the height is what makes the library choose
// PAL or NTSC.
TEST_F(AuthorTest, BuildsOneTitleOnceTheProgramStreamIsComplete) {
    for (int height : {480, 576}) {
        // A fresh folder for each pass, so the 576-line pass cannot succeed on files left by the
        // 480-line one.
        TempDir work;
        const std::string folder = work.path() + "/", stream = work.file("1.mpg"), doc = work.file("authorinfo.xml");
        ASSERT_TRUE(job_test::MakeProgramStream(stream, 3.0, height));
        TempDir::WriteFile(doc, Document(folder, stream));
        auto job = Author(doc);
        // A timeout is the wanted result: the stream is already whole on disk, yet the job must
        // hold until it is told so. 400 ms spans several of the library's 100 ms polls.
        EXPECT_EQ(job.wait_for(400ms), std::future_status::timeout) << "waits for the end of the program stream";
        kvdvdauthor_EndCreateSource();
        ASSERT_EQ(job.wait_for(120s), std::future_status::ready);
        EXPECT_EQ(job.get(), 1) << kvdvdauthor_GetLastError();
        EXPECT_EQ(window.Take(WM_AUTHOR_NOTIFY), std::vector<WPARAM>{AUTHOR_NOTIFY_DONE});

        EXPECT_GT(FileSize(folder + "VIDEO_TS/VTS_01_1.VOB"), 0);
        EXPECT_EQ(testing_support::CommandOutput("test -d '" + folder + "AUDIO_TS' && echo yes"), "yes\n");
        auto dvd = job_test::ReadDvd(folder);
        EXPECT_EQ(dvd.titles, 1);
        EXPECT_NEAR(dvd.seconds, 3.0, 0.2);
        EXPECT_EQ(dvd.videoFormat, height == 576 ? "PAL" : "NTSC");
        EXPECT_EQ(dvd.height, height);
        // The first play jumps to the title.
        EXPECT_NE(job_test::Unauthor(folder, work.file("back")).find("jump title 1;"), std::string::npos);
    }
}

TEST_F(AuthorTest, HostileDocumentsEndWithoutSuccess) {
    const std::string folder = tmp.path() + "/", stream = tmp.file("1.mpg"), doc = tmp.file("authorinfo.xml");
    ASSERT_TRUE(job_test::MakeProgramStream(stream, 1.0));
    // Builds a chain of entities in which each one names the previous one ten times. After b0 to
    // b7, expanding b7 would give 10^8 copies of a's text, while the document itself stays far
    // below the size cap, so the cap cannot be what refuses it.
    std::string bomb = "<!DOCTYPE kvdvdauthor [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaa\">";
    std::string prev = "a";
    for (int i = 0; i < 8; ++i) {
        bomb += "<!ENTITY b" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) bomb += "&" + prev + ";";
        bomb += "\">";
        prev = "b" + std::to_string(i);
    }
    // The document type has to stand before the root element; the reference to the last entity
    // sits in the output attribute.
    bomb += "]>" + Document(folder + "&" + prev + ";", stream);
    const std::string garbage = tmp.file("garbage.mpg");
    // A regular file that passes the existence check, which leaves the refusal to the search for a
    // picture.
    TempDir::WriteFile(garbage, std::string(100000, '\x42'));
    struct Case {
        const char* name;
        std::string text;  // "-" for no document
    };
    // The cases fail at different stages: some in reading the document, others at the check for
    // the stream or its picture. The command case begins with '/', so it has the look of an
    // absolute path. The oversized one holds 2 MiB of blanks against a limit of 1 MiB.
    const Case cases[] = {
        {"no document", "-"},
        {"malformed", "<kvdvdauthor output=\"" + folder + "\"><vts>"},
        {"entity bomb", bomb},
        {"outside entity",
         "<!DOCTYPE k [<!ENTITY s SYSTEM \"file:///etc/hostname\">]>" + Document(folder, stream + "&s;")},
        {"relative output", Document("out/", stream)},
        {"stream is a command", Document(folder, "/bin/sh -c true |")},
        {"missing stream", Document(folder, tmp.file("none.mpg"))},
        {"garbage stream", Document(folder, garbage)},
        {"bad chapters", "<kvdvdauthor output=\"" + folder + "\"><vts><title><pgc><vob path=\"" + stream +
                             "\" chapters=\"1;rm\"/></pgc></title></vts></kvdvdauthor>"},
        {"oversized", "<kvdvdauthor output=\"" + folder + "\">" + std::string(2 * 1024 * 1024, ' ') + "</kvdvdauthor>"},
    };
    for (const Case& c : cases) {
        // Removes the previous case's document, which "no document" would otherwise find if the
        // order changed.
        std::remove(doc.c_str());
        if (c.text != "-") TempDir::WriteFile(doc, c.text);
        // Given before the job starts and expected to be remembered, so that a case which gets
        // past the reading does not wait for an end that never comes.
        kvdvdauthor_EndCreateSource();
        auto job = Author(doc);
        ASSERT_EQ(job.wait_for(60s), std::future_status::ready) << c.name;
        EXPECT_EQ(job.get(), 0) << c.name;
        EXPECT_TRUE(window.Take(WM_AUTHOR_NOTIFY).empty()) << c.name;
        EXPECT_STRNE(kvdvdauthor_GetLastError(), "") << c.name;
        // All cases share one output folder, so no case may leave an index there.
        EXPECT_EQ(FileSize(folder + "VIDEO_TS/VIDEO_TS.IFO"), -1) << c.name;
    }
}

TEST_F(AuthorTest, AStopEndsTheWaitingJobOnlyAndTheNextJobRuns) {
    const std::string folder = tmp.path() + "/", stream = tmp.file("1.mpg"), doc = tmp.file("authorinfo.xml");
    ASSERT_TRUE(job_test::MakeProgramStream(stream, 1.0));
    TempDir::WriteFile(doc, Document(folder, stream));
    kvdvdauthor_Stop();  // idle: forgotten
    auto job = Author(doc);
    // Had the idle stop been kept, the job would have ended within this time.
    EXPECT_EQ(job.wait_for(300ms), std::future_status::timeout);
    kvdvdauthor_Stop();
    ASSERT_EQ(job.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(job.get(), 0);
    EXPECT_TRUE(window.Take(WM_AUTHOR_NOTIFY).empty());

    // Again a stop with no job running, followed by an early end of source: the next job must
    // forget the first and honour the second.
    kvdvdauthor_Stop();
    kvdvdauthor_EndCreateSource();
    job = Author(doc);
    ASSERT_EQ(job.wait_for(120s), std::future_status::ready);
    EXPECT_EQ(job.get(), 1) << kvdvdauthor_GetLastError();
    EXPECT_EQ(window.Take(WM_AUTHOR_NOTIFY).size(), 1u);
}

}  // namespace

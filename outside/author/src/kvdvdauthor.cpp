// The authoring library: reads the document, waits for the program stream to be
// complete, and runs dvdauthor on a project of its own.
extern "C" {
#include <libavformat/avformat.h>
}

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "author/kvdvdauthor.h"
#include "authoring_document.h"
#include "job/tool_run.h"
#include "user/winuser.h"

namespace author {

namespace {

// The one job of the whole process, shared by the exported calls below. kvdvdauthor blocks in it
// while other threads reach it through EndCreateSource and Stop.
outside_job::JobControl g_job;

// The poll of the wait for the end of the program stream.
constexpr int kWaitMs = 100;

bool IsFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Whether the program stream's picture has 625-line height (576 or 288 lines).
bool IsPal(const std::string& path, bool* pal) {
    AVFormatContext* ctx = nullptr;
    if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0) return false;
    bool found = false;
    if (avformat_find_stream_info(ctx, nullptr) >= 0) {
        // The first video stream with a known height decides: 576 gives true, 480 gives false.
        // With no such stream *pal keeps its old value and the result is false.
        for (unsigned i = 0; i < ctx->nb_streams && !found; ++i) {
            const AVCodecParameters* p = ctx->streams[i]->codecpar;
            if (p->codec_type == AVMEDIA_TYPE_VIDEO && p->height > 0) {
                *pal = p->height == 576 || p->height == 288;
                found = true;
            }
        }
    }
    avformat_close_input(&ctx);
    return found;
}

// A private file for dvdauthor's project, removed with the object.
class ProjectFile {
public:
    bool Write(const std::string& text) {
        const char* tmp = getenv("TMPDIR");
        // mkstemps fills in the X's in place and keeps the last 4 characters, ".xml", so m_path
        // ends up as the real name.
        m_path = std::string(tmp && *tmp ? tmp : "/tmp") + "/kvdvdauthor-XXXXXX.xml";
        int fd = mkstemps(m_path.data(), 4);
        if (fd < 0) {
            // Cleared so that the destructor does not unlink a name that was never created.
            m_path.clear();
            return false;
        }
        bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        // close comes first in the condition so that the descriptor is released even after a short
        // write, which counts as a failure.
        return close(fd) == 0 && ok;
    }
    ~ProjectFile() {
        if (!m_path.empty()) unlink(m_path.c_str());
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

bool Author(const std::string& documentPath, std::string* error) {
    AuthoringPlan plan;
    // Read before the wait, so a bad document fails at once instead of after the recording.
    if (!ReadAuthoringDocument(documentPath, &plan, error)) return false;
    while (!g_job.SourceEnded())
        if (g_job.WaitStop(kWaitMs)) {
            *error = "stopped";
            return false;
        }
    // Checked only after the source has ended, since the streams may not exist earlier.
    for (const Vob& v : plan.vobs)
        if (!IsFile(v.path)) {
            *error = "no program stream at " + v.path;
            return false;
        }
    bool pal = false;
    // The first stream alone sets the menu video format for the whole project.
    if (!IsPal(plan.vobs.front().path, &pal)) {
        *error = "the program stream has no picture";
        return false;
    }
    // Must outlive the dvdauthor run, because its destructor deletes the file.
    ProjectFile project;
    if (!project.Write(DvdauthorProject(plan, pal))) {
        *error = "cannot write the dvdauthor project";
        return false;
    }
    auto result = outside_job::RunTool({"dvdauthor", "-x", project.Path()}, g_job);
    if (!result.Succeeded()) {
        *error = result.Describe("dvdauthor");
        return false;
    }
    // A zero exit code is not enough: the disc's main index must exist too.
    if (!IsFile(plan.output + "VIDEO_TS/VIDEO_TS.IFO")) {
        *error = "dvdauthor wrote no VIDEO_TS";
        return false;
    }
    mkdir((plan.output + "AUDIO_TS").c_str(), 0755);
    return true;
}

}  // namespace

}  // namespace author

using namespace author;

extern "C" int kvdvdauthor(const char* documentPath, HWND notifyWindow, int, int) {
    outside_job::JobScope scope(g_job);
    if (!scope.Began() || !documentPath) return 0;
    std::string error;
    const bool ok = Author(documentPath, &error);
    g_job.SetError(ok ? "" : error);
    // A stop that comes after the authoring succeeded still gives 0 and no message.
    if (!ok || g_job.Stopped()) return 0;
    if (notifyWindow) PostMessage(notifyWindow, WM_AUTHOR_NOTIFY, AUTHOR_NOTIFY_DONE, 0);
    return 1;
}

extern "C" void kvdvdauthor_EndCreateSource(void) { g_job.EndSource(); }

extern "C" void kvdvdauthor_Stop(void) { g_job.Stop(); }

extern "C" const char* kvdvdauthor_GetLastError(void) {
    // Each thread keeps its own copy, so the returned pointer stays valid until that thread asks
    // again.
    thread_local std::string text;
    text = g_job.LastError();
    return text.c_str();
}

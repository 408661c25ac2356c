// The disc image library: genisoimage makes a DVD-Video UDF bridge image of a private
// staging folder that links the two DVD folders; its output is read from a pipe into
// the image's pieces.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "job/tool_run.h"
#include "piece_writer.h"
#include "udf/kvUDF.h"
#include "user/winuser.h"

namespace udf {

namespace {

// Shared by the three exported functions: kvUDF runs its job under it, kvUDF_Stop ends that job
// and kvUDF_GetLastError reads its error.
outside_job::JobControl g_job;

constexpr int64_t kSector = 2048;
// ISO 9660 volume identifiers hold at most 32 characters.
constexpr size_t kMaxLabel = 32;

// Follows links, so a link to a folder counts as a folder.
bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Trailing slashes are dropped first: "/d/VIDEO_TS/" gives "VIDEO_TS", not an empty name.
std::string BaseName(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Changes ASCII letters only, whatever the locale.
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// A folder of its own holding links named AUDIO_TS and VIDEO_TS, removed with the object.
class Staging {
public:
    ~Staging() {
        if (m_path.empty()) return;
        for (const char* name : {"/AUDIO_TS", "/VIDEO_TS"}) {
            const std::string entry = m_path + name;
            // Unlinking removes the link and leaves the DVD folder behind it alone. It fails on
            // the real, empty AUDIO_TS folder, which rmdir then removes.
            if (unlink(entry.c_str()) != 0) rmdir(entry.c_str());
        }
        rmdir(m_path.c_str());
    }
    bool Make(const std::string& audioTs, const std::string& videoTs) {
        const char* tmp = getenv("TMPDIR");
        std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/udf-XXXXXX";
        // mkdtemp replaces the X characters in this very string, which afterwards holds the real
        // path.
        if (!mkdtemp(templ.data())) return false;
        // Set as soon as the folder exists, so the destructor also clears up when a later step
        // fails.
        m_path = templ;
        if (symlink(videoTs.c_str(), (m_path + "/VIDEO_TS").c_str()) != 0) return false;
        // A missing AUDIO_TS is an empty one.
        const std::string audio = m_path + "/AUDIO_TS";
        return audioTs.empty() ? mkdir(audio.c_str(), 0755) == 0 : symlink(audioTs.c_str(), audio.c_str()) == 0;
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// Picks the folders, stages them, then streams the tool's output into the pieces. Every false
// return sets *error. Pieces already written stay on disk after a failure.
bool BuildImage(const std::string& sources, const std::string& imagePath, std::string label, int pieceMiB,
                std::string* error) {
    std::string audioTs, videoTs;
    size_t start = 0;
    // The last part has no '?' after it; its end is the string's end, and the step past that stops
    // the loop. An empty string gives one empty part, which matches nothing.
    while (start <= sources.size()) {
        size_t end = sources.find('?', start);
        if (end == std::string::npos) end = sources.size();
        const std::string folder = sources.substr(start, end - start);
        const std::string kind = Upper(BaseName(folder));
        // Parts that are misnamed or not folders are passed over silently, and if a kind comes
        // twice the later one wins.
        if (kind == "AUDIO_TS" && IsFolder(folder)) audioTs = folder;
        if (kind == "VIDEO_TS" && IsFolder(folder)) videoTs = folder;
        start = end + 1;
    }
    if (videoTs.empty()) {
        *error = "no VIDEO_TS folder among the sources";
        return false;
    }
    Staging staging;
    if (!staging.Make(audioTs, videoTs)) {
        *error = "cannot make the staging folder";
        return false;
    }
    if (label.size() > kMaxLabel) label.resize(kMaxLabel);
    if (label.empty()) label = "DVD_VIDEO";

    // Nothing is created at the image path until the sources and the staging folder have proved
    // good.
    PieceWriter pieces(imagePath, pieceMiB > 0 ? static_cast<int64_t>(pieceMiB) * 1024 * 1024 : 0);
    if (!pieces.Open()) {
        *error = "cannot create " + imagePath;
        return false;
    }
    auto sink = [&pieces](const char* data, size_t size) { return pieces.Write(data, size); };
    // -f: the staging folder's entries are links; xorriso would write no UDF.
    auto result = outside_job::RunTool(
        {"genisoimage", "-dvd-video", "-udf", "-f", "-quiet", "-V", label, staging.Path()}, g_job, sink);
    // Closed before the result is judged, since closing can itself report a failed write.
    const bool closed = pieces.Close();
    if (!result.Succeeded() || !closed) {
        *error = result.outputFailed || !closed ? "writing the image failed" : result.Describe("genisoimage");
        return false;
    }
    // Counts the bytes of all pieces together, so a single piece need not be a multiple of 2048.
    if (pieces.Total() == 0 || pieces.Total() % kSector != 0) {
        *error = "genisoimage wrote no whole sectors";
        return false;
    }
    return true;
}

}  // namespace

}  // namespace udf

using namespace udf;

extern "C" int kvUDF(const char* sources, const char* imagePath, const char* volumeLabel, HWND notifyWindow,
                     int pieceMiB) {
    outside_job::JobScope scope(g_job);
    // Null strings must be turned away here, because BuildImage takes std::string arguments that
    // cannot be built from null.
    if (!scope.Began() || !sources || !imagePath || !volumeLabel) return 0;
    std::string error;
    const bool ok = BuildImage(sources, imagePath, volumeLabel, pieceMiB, &error);
    g_job.SetError(ok ? "" : error);
    // A stop that arrives after the image was built still gives 0 and no message.
    if (!ok || g_job.Stopped()) return 0;
    if (notifyWindow) PostMessage(notifyWindow, WM_IMAGE_NOTIFY, IMAGE_NOTIFY_DONE, 0);
    return 1;
}

extern "C" void kvUDF_Stop(void) { g_job.Stop(); }

extern "C" const char* kvUDF_GetLastError(void) {
    // Each thread has its own copy, so the returned pointer holds until the same thread asks
    // again.
    thread_local std::string text;
    text = g_job.LastError();
    return text.c_str();
}

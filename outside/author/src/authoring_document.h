#pragma once
// The authoring document as the library reads it, and the dvdauthor project made of it.
#include <string>
#include <vector>

namespace author {

struct Vob {
    std::string path;
    std::string chapters;  // "hh:mm:ss.f,..." or empty
};

struct AuthoringPlan {
    std::string output;  // the folder that receives VIDEO_TS and AUDIO_TS, ending in '/'
    bool jumppad = false;
    std::string firstPlay;  // commands of the first-play program chain
    std::vector<Vob> vobs;  // the one title's program chain
};

// Documents larger than this are refused.
constexpr size_t kMaxDocumentBytes = 1024 * 1024;

// Reads the document: no network, no document type (so no entity of any kind), the size
// capped; absolute paths and well-formed chapter lists only. False with a reason.
bool ReadAuthoringDocument(const std::string& path, AuthoringPlan* plan, std::string* error);

// dvdauthor's own project for the plan; `pal` chooses the menu video format.
std::string DvdauthorProject(const AuthoringPlan& plan, bool pal);

}  // namespace author

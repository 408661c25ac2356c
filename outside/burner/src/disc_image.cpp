// The disc tools' command lines, the authoring document and the files around them.
#include "disc_image.h"

#include <strings.h>

#include <filesystem>
#include <fstream>

namespace burner {

namespace fs = std::filesystem;

namespace {
// Works character by character into a new string, so the ampersands it adds aren't escaped again:
// a&b<c becomes a&amp;b&lt;c. Quotes are covered because the paths stand inside attribute values.
std::string XmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
    return out;
}
}  // namespace

// All titles go into one titleset, a pgc for each, in list order. They therefore share the one
// format given here.
std::string DvdAuthorXml(const std::vector<std::string>& titles, bool ntsc, const std::string& dvdFolder) {
    // Both domains name the format: dvdauthor asks it of the (empty) menu domain too.
    const std::string format = std::string("<video format=\"") + (ntsc ? "ntsc" : "pal") + "\" />";
    std::string xml = "<dvdauthor dest=\"" + XmlEscaped(dvdFolder) + "\">\n  <vmgm><menus>" + format +
                      "</menus></vmgm>\n  <titleset>\n    <titles>\n      " + format + "\n";
    for (const std::string& title : titles) xml += "      <pgc><vob file=\"" + XmlEscaped(title) + "\" /></pgc>\n";
    xml += "    </titles>\n  </titleset>\n</dvdauthor>\n";
    return xml;
}

Argv DvdAuthorCommand(const std::string& xmlPath) { return {"dvdauthor", "-x", xmlPath}; }

Argv VideoImageCommand(const std::string& dvdFolder, const std::string& imagePath) {
    return {"genisoimage", "-quiet", "-dvd-video", "-V", "LUMETRA", "-o", imagePath, dvdFolder};
}

// The -f option follows symbolic links. StageFiles fills the folder with links, so without it the
// image would hold the links and not the files' contents.
Argv DataImageCommand(const std::string& folder, const std::string& imagePath) {
    return {"genisoimage", "-quiet", "-J", "-R", "-f", "-V", "LUMETRA", "-o", imagePath, folder};
}

// Both inputs have their format named because the extensions say little; ffmpeg's mp3 reader takes
// layer II audio as well. The maps pick video from the first input and audio from the second. -y
// lets a leftover output be overwritten.
Argv MuxCommand(const std::string& video, const std::string& audio, const std::string& format,
                const std::string& output) {
    return {"ffmpeg", "-nostdin", "-y",   "-v",  "error", "-f",  "mpegvideo", "-i",   video, "-f",   "mp3",
            "-i",     audio,      "-map", "0:v", "-map",  "1:a", "-c",        "copy", "-f",  format, output};
}

bool JoinPieces(const std::string& base, const std::string& output) {
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    // Piece -1 stands for base itself, which must exist. The numbered pieces end at the first gap:
    // with base, base.0 and base.2 present, base.2 is not read.
    for (int piece = -1; piece < 100; ++piece) {
        const std::string name = piece < 0 ? base : base + "." + std::to_string(piece);
        std::ifstream in(name, std::ios::binary);
        if (!in) {
            if (piece < 0) return false;
            break;
        }
        out << in.rdbuf();
        if (!out) return false;
    }
    // Closing flushes the last buffered bytes, so a full disk may show up only now. The state is
    // read after it for that reason.
    out.close();
    return static_cast<bool>(out);
}

bool StageFiles(const std::vector<std::string>& files, const std::string& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    for (const std::string& file : files) {
        const fs::path source(file);
        fs::path target = fs::path(folder) / source.filename();
        // symlink_status looks at the link itself, so a link with a missing target still counts as
        // a taken name. Three files called a.mpg become a.mpg, a (2).mpg and a (3).mpg.
        for (int n = 2; fs::exists(fs::symlink_status(target)); ++n)
            target = fs::path(folder) /
                     (source.stem().string() + " (" + std::to_string(n) + ")" + source.extension().string());
        // A relative link target would be resolved from the link's own folder, not the current
        // one, hence the absolute path.
        fs::create_symlink(fs::absolute(source), target, ec);
        if (ec) return false;
    }
    return true;
}

std::string RecordingStem(const std::string& recordingPath) {
    std::string stem = recordingPath;
    // The suffix matches in either case: /v/a.MPG gives /v/a. Other names come back whole, as does
    // a bare ".mpg" because of the size test.
    if (stem.size() > 4 && strcasecmp(stem.c_str() + stem.size() - 4, ".mpg") == 0) stem.resize(stem.size() - 4);
    return stem;
}

}  // namespace burner

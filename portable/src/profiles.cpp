// The profile table, the encoder's argument vectors and the output names.
#include "portable/profiles.h"

#include <charconv>
#include <cstdio>

#include "win32/windows.h"

namespace portable {

namespace {

using enum PlayerMode;
using enum VideoFormat;

// Texts as the players' manuals list them, typos included.
constexpr ConversionProfile kProfiles[] = {
    {Psp, Mp4, "MP4  /320x240/15fps/216kbps   Stereo/96kbps", 320, 240, 15.0, 216000, 24000, 96},
    {Psp, Mp4, "MP4  /320x240/15fps/512kbps   Streao/96kbps", 320, 240, 15.0, 512000, 24000, 96},
    {Psp, Mp4, "MP4  /320x240/30fps/768kbps   Stereo/128kbps", 320, 240, 29.97, 768000, 24000, 128},
    {Psp, Mp4, "MP4  /368x208/30fps/768kbps   Stereo/128kbps", 368, 208, 29.97, 768000, 24000, 128},
    {Psp, Avc, "AVC  /320x240/30fps/384kbps   Stereo/96kbps", 320, 240, 29.97, 384000, 24000, 96},
    {Psp, Avc, "AVC  /320x240/30fps/768kbps   Stereo/128kbps", 320, 240, 29.97, 768000, 24000, 128},
    {Psp, Avc, "AVC  /368x208/30fps/384kbps   Stereo/96kbps", 368, 208, 29.97, 384000, 24000, 96},
    {Psp, Avc, "AVC  /368x208/30fps/768kbps   Stereo/128kbps", 368, 208, 29.97, 768000, 24000, 128},
    {Ipod, Mp4, "MP4  /320x240/15fps/512kbps   Stereo/64kbps", 320, 240, 15.0, 512000, 48000, 64},
    {Ipod, Mp4, "MP4  /320x240/30fps/640kbps   Stereo/64kbps", 320, 240, 29.97, 640000, 48000, 64},
    {Ipod, Mp4, "MP4  /320x240/30fps/768kbps   Streao/80kbps", 320, 240, 29.97, 768000, 48000, 80},
};

// The prefix makes the encoder take the rest as a plain file path. Without it, a leading '-' could
// be read as an option and a name such as "a:b.mpg" as a protocol.
std::string FileUrl(const std::string& path) { return "file:" + path; }

}  // namespace

std::span<const ConversionProfile> AllProfiles() { return kProfiles; }

// The pointers lead into the static table, so they stay valid for the whole run. A pair without
// profiles, such as Ipod with Avc, gives an empty vector.
std::vector<const ConversionProfile*> ProfilesFor(PlayerMode mode, VideoFormat format) {
    std::vector<const ConversionProfile*> rows;
    for (const ConversionProfile& p : kProfiles)
        if (p.mode == mode && p.format == format) rows.push_back(&p);
    return rows;
}

ConversionSettings SettingsOf(const ConversionProfile& profile) {
    ConversionSettings s;
    s.mode = profile.mode;
    s.format = profile.format;
    s.width = profile.width;
    s.height = profile.height;
    s.frameRate = profile.frameRate;
    s.videoBitsPerSecond = profile.videoBitsPerSecond;
    // The table has no channel field: each profile is stereo.
    s.audioChannels = 2;
    s.audioHz = profile.audioHz;
    s.audioKbps = profile.audioKbps;
    return s;
}

std::string FormatNumber(double value) {
    char text[32];
    // to_chars writes the shortest text that reads back the same and ignores the locale, so 15.0
    // becomes "15" and 29.97 keeps its point. It adds no terminator, hence the end pointer in the
    // return.
    auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::vector<std::string> EncoderArguments(const std::string& program, const ConversionSettings& s,
                                          const std::string& input, const std::string& output,
                                          const std::string& title) {
    // The encoder applies options to the file that follows them, so the input comes first and the
    // output options stand between it and the output. "-nostdin" keeps it from waiting for keys,
    // and "-y" lets it overwrite without asking.
    std::vector<std::string> args = {program, "-nostdin", "-y", "-i", FileUrl(input)};
    if (s.mode == PlayerMode::Psp) {
        args.insert(args.end(), {"-metadata", "title=" + title, "-f", "psp"});
        if (s.format == VideoFormat::Avc) {
            // The PSP plays AVC Main; the encoder's default would be High.
            args.insert(args.end(), {"-c:v", "libx264", "-profile:v", "main", "-coder", "1", "-g", "250"});
        } else {
            args.insert(args.end(), {"-c:v", "mpeg4"});
        }
    } else {
        args.insert(args.end(), {"-f", "mp4", "-c:v", "mpeg4"});
    }
    args.insert(args.end(), {"-r", FormatNumber(s.frameRate), "-b:v", std::to_string(s.videoBitsPerSecond), "-s",
                             std::to_string(s.width) + "x" + std::to_string(s.height)});
    args.insert(args.end(), {"-c:a", "aac", "-ac", std::to_string(s.audioChannels), "-ar", std::to_string(s.audioHz),
                             "-b:a", std::to_string(s.audioKbps) + "k"});
    // The progress report goes to standard output, where EncoderRun reads it. "-nostats" keeps the
    // running status line off standard error, so that the last line there is a real message.
    args.insert(args.end(), {"-progress", "pipe:1", "-nostats", FileUrl(output)});
    return args;
}

// Both prefixes have three letters, which HighestOutputNumber relies on when it reads digits from
// index 3.
const char* OutputPrefix(VideoFormat format) { return format == VideoFormat::Avc ? "MAQ" : "M4V"; }

int HighestOutputNumber(const std::string& folder, VideoFormat format) {
    // Exactly PREFIX + 5 digits + ".MP4" (any case): other files never take part.
    std::string pattern = folder;
    if (!pattern.empty() && pattern.back() != '/') pattern += '/';
    pattern += std::string(OutputPrefix(format)) + "?????.MP4";
    WIN32_FIND_DATAA found;
    const HANDLE find = ::FindFirstFile(pattern.c_str(), &found);
    // No match gives 0, so the first output of a folder gets number 1.
    if (find == INVALID_HANDLE_VALUE) return 0;
    int highest = 0;
    do {
        int number = 0;
        bool digits = true;
        // Indexes 3 to 7 are the five places matched by the question marks. These match letters
        // too, so one that isn't a digit rules the name out, while "M4V00007.MP4" gives 7.
        for (int i = 3; i < 8; ++i) {
            if (found.cFileName[i] < '0' || found.cFileName[i] > '9') digits = false;
            number = number * 10 + (found.cFileName[i] - '0');
        }
        if (digits && number > highest) highest = number;
    } while (::FindNextFile(find, &found));
    ::FindClose(find);
    return highest;
}

std::string FileNameOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string TitleOf(const std::string& path) {
    std::string name = FileNameOf(path);
    // The dot is searched in the name only, so dots in folder names don't matter. Just the last
    // extension goes: "a.b.mpg" becomes "a.b".
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string OutputFileName(const ConversionSettings& settings, int number, const std::string& inputPath) {
    // iPod outputs keep the clip's name and ignore the number, so clips with the same title share
    // one output name.
    if (settings.mode == PlayerMode::Ipod) return TitleOf(inputPath) + ".MP4";
    char name[32];
    // The number is padded to five digits, the form HighestOutputNumber looks for: 8 gives
    // "M4V00008.MP4".
    std::snprintf(name, sizeof name, "%s%05d.MP4", OutputPrefix(settings.format), number);
    return name;
}

}  // namespace portable

#pragma once
// The conversion profiles of the PSP and iPod modes, the encoder's argument vectors
// built from them, and the names of the files the conversions write.
#include <span>
#include <string>
#include <vector>

namespace portable {

enum class PlayerMode { Psp = 0, Ipod = 1 };
enum class VideoFormat { Mp4 = 0, Avc = 1 };

struct ConversionProfile {
    PlayerMode mode;
    VideoFormat format;
    const char* text;  // as the profile box lists it
    int width, height;
    double frameRate;
    int videoBitsPerSecond;
    int audioHz;
    int audioKbps;
};

// The settings of one run, copied from the chosen profile when Start is pressed.
struct ConversionSettings {
    PlayerMode mode = PlayerMode::Psp;
    VideoFormat format = VideoFormat::Mp4;
    int width = 0, height = 0;
    double frameRate = 0;
    int videoBitsPerSecond = 0;
    int audioChannels = 2;
    int audioHz = 0;
    int audioKbps = 0;
};

// All eleven profiles, in the order the profile box lists them.
std::span<const ConversionProfile> AllProfiles();
// The profiles of one mode and format (iPod has mp4 only).
std::vector<const ConversionProfile*> ProfilesFor(PlayerMode mode, VideoFormat format);
ConversionSettings SettingsOf(const ConversionProfile& profile);

// The encoder's argument vector, program first. Paths go as "file:" URLs so that a
// name starting with '-' or holding ':' stays a file name; numbers use the C locale.
std::vector<std::string> EncoderArguments(const std::string& program, const ConversionSettings& settings,
                                          const std::string& input, const std::string& output,
                                          const std::string& title);

// A number in the C locale, shortest form ("29.97", "15"), whatever the process locale.
std::string FormatNumber(double value);

// The name prefix of the numbered outputs of a PSP folder: "M4V" (mp4) or "MAQ" (avc).
const char* OutputPrefix(VideoFormat format);
// The greatest number among the folder's files named prefix, five digits and ".MP4"
// (other files are ignored); 0 when there is none.
int HighestOutputNumber(const std::string& folder, VideoFormat format);
// The output file's name (no folder): "M4V00001.MP4", "MAQ00001.MP4", or the input's
// base name with ".MP4" for the iPod.
std::string OutputFileName(const ConversionSettings& settings, int number, const std::string& inputPath);

// The input's name without folder, and that name without its extension.
std::string FileNameOf(const std::string& path);
std::string TitleOf(const std::string& path);

}  // namespace portable

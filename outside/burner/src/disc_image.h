#pragma once
// Turning titles into a disc image: the tools' command lines (argument vectors,
// never through a shell), the authoring document, and the file work around them.
#include <string>
#include <vector>

namespace burner {

using Argv = std::vector<std::string>;

// dvdauthor's document: one title (program chain) per file, NTSC or PAL, into `dvdFolder`.
std::string DvdAuthorXml(const std::vector<std::string>& titles, bool ntsc, const std::string& dvdFolder);
Argv DvdAuthorCommand(const std::string& xmlPath);
// A DVD-Video image of the VIDEO_TS folder in `dvdFolder`.
Argv VideoImageCommand(const std::string& dvdFolder, const std::string& imagePath);
// A data image (ISO 9660 with Joliet and Rock Ridge) of what `folder` holds,
// symbolic links followed.
Argv DataImageCommand(const std::string& folder, const std::string& imagePath);
// A recording's elementary streams into one program stream (`format` is ffmpeg's
// muxer: "dvd", "svcd", "vcd"), copied, not encoded again.
Argv MuxCommand(const std::string& video, const std::string& audio, const std::string& format,
                const std::string& output);

// The stream of a recording as the encoder wrote it: `base`, then base.0 ... base.99,
// joined into `output`. FALSE when `base` is missing or a write fails.
bool JoinPieces(const std::string& base, const std::string& output);
// Links each file into `folder` under its own name ("name (2).ext" for repeats).
bool StageFiles(const std::vector<std::string>& files, const std::string& folder);
// The recording's path without ".mpg": its streams are "<stem>.mpv" and "<stem>.mpa".
std::string RecordingStem(const std::string& recordingPath);

}  // namespace burner

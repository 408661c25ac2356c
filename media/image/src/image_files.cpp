// Loading and saving by the file name's final extension.
#include <algorithm>
#include <cctype>
#include <string>

#include "image/dib_image.h"

namespace {

// Sends a load or save to the matching format's method, chosen by the extension alone; the file's
// content is not looked at here. KindOf turns the name into a Kind, and Load and Save switch on
// it, returning FALSE for a null name or an unknown extension.
enum class Kind { None, Bmp, Tiff, Gif, Jpeg };

Kind KindOf(LPCSTR fileName) {
    if (!fileName) return Kind::None;
    const std::string name(fileName);
    const size_t slash = name.find_last_of('/');
    const size_t dot = name.find_last_of('.');
    // A dot before the last slash belongs to a directory: "scans.v2/page" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return Kind::None;
    std::string ext = name.substr(dot);
    // The unsigned parameter keeps bytes above 127 from reaching toupper as negative values, which
    // it does not accept.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    if (ext == ".BMP") return Kind::Bmp;
    if (ext == ".TIF" || ext == ".TIFF") return Kind::Tiff;
    if (ext == ".GIF") return Kind::Gif;
    if (ext == ".JPG") return Kind::Jpeg;
    return Kind::None;
}

}  // namespace

BOOL CDibImage::Load(LPCSTR fileName) {
    switch (KindOf(fileName)) {
        case Kind::Bmp:
            return LoadBmp(fileName);
        case Kind::Tiff:
            return LoadTiff(fileName);
        case Kind::Gif:
            return LoadGif(fileName);
        case Kind::Jpeg:
            return LoadJpeg(fileName);
        case Kind::None:
            break;
    }
    return FALSE;
}

BOOL CDibImage::Save(LPCSTR fileName) {
    switch (KindOf(fileName)) {
        case Kind::Bmp:
            return SaveBmp(fileName);
        case Kind::Tiff:
            return SaveTiff(fileName);
        case Kind::Gif:
            return SaveGif(fileName);
        case Kind::Jpeg:
            return SaveJpeg(fileName);
        case Kind::None:
            break;
    }
    return FALSE;
}

// The converter's media types.
#include "media_types.h"

#include <cstdlib>
#include <cstring>

#include "win32/text.h"

namespace colorspace {
namespace {

const DWORD kFourccYuy2 = MAKEFOURCC('Y', 'U', 'Y', '2');
const DWORD kFourccUyvy = MAKEFOURCC('U', 'Y', 'V', 'Y');
const DWORD kFourccYv12 = MAKEFOURCC('Y', 'V', '1', '2');
const DWORD kFourccI420 = MAKEFOURCC('I', '4', '2', '0');
const DWORD kFourccIyuv = MAKEFOURCC('I', 'Y', 'U', 'V');

// The two lists, searched in this order; each subtype first as VideoInfo2.
const OutputEntry kRgbList[] = {
    {&MEDIASUBTYPE_ARGB32, BI_RGB, 32, true, kColorArgb32},
    {&MEDIASUBTYPE_ARGB32, BI_RGB, 32, false, kColorArgb32},
    {&MEDIASUBTYPE_RGB32, BI_RGB, 32, true, kColorRgb32},
    {&MEDIASUBTYPE_RGB32, BI_RGB, 32, false, kColorRgb32},
    {&MEDIASUBTYPE_RGB24, BI_RGB, 24, true, kColorRgb24},
    {&MEDIASUBTYPE_RGB24, BI_RGB, 24, false, kColorRgb24},
    {&MEDIASUBTYPE_RGB555, BI_RGB, 16, true, kColorRgb555},
    {&MEDIASUBTYPE_RGB555, BI_RGB, 16, false, kColorRgb555},
    {&MEDIASUBTYPE_RGB565, BI_BITFIELDS, 16, true, kColorRgb565},
    {&MEDIASUBTYPE_RGB565, BI_BITFIELDS, 16, false, kColorRgb565},
};
const OutputEntry kYuvList[] = {
    {&MEDIASUBTYPE_YUY2, kFourccYuy2, 16, true, kColorYuy2}, {&MEDIASUBTYPE_YUY2, kFourccYuy2, 16, false, kColorYuy2},
    {&MEDIASUBTYPE_UYVY, kFourccUyvy, 16, true, kColorUyvy}, {&MEDIASUBTYPE_UYVY, kFourccUyvy, 16, false, kColorUyvy},
    {&MEDIASUBTYPE_YV12, kFourccYv12, 12, true, kColorYv12}, {&MEDIASUBTYPE_YV12, kFourccYv12, 12, false, kColorYv12},
};

struct SubtypeCode {
    const GUID* subtype;
    int format;
};
// Searched in both directions, from subtype to code and from code to subtype. I420 and IYUV are
// left out on purpose of the search: InputFormatOf folds them into kColorYv12, and as outputs they
// find no match.
const SubtypeCode kSubtypes[] = {
    {&MEDIASUBTYPE_YUY2, kColorYuy2},     {&MEDIASUBTYPE_UYVY, kColorUyvy},     {&MEDIASUBTYPE_YV12, kColorYv12},
    {&MEDIASUBTYPE_ARGB32, kColorArgb32}, {&MEDIASUBTYPE_RGB32, kColorRgb32},   {&MEDIASUBTYPE_RGB24, kColorRgb24},
    {&MEDIASUBTYPE_RGB555, kColorRgb555}, {&MEDIASUBTYPE_RGB565, kColorRgb565}, {&MEDIASUBTYPE_RGB8, kColorRgb8},
};

// Bits per second from bytes per frame and a frame time in 100 ns units: 80000000 is 8 bits times
// 10,000,000 units per second. For example, 921600 bytes at 400000 (25 frames per second) give
// 184320000. MulDiv keeps a 64-bit intermediate product; for a zero frame time it returns -1,
// which becomes 0xFFFFFFFF here.
DWORD BitRate(DWORD sizeImage, REFERENCE_TIME frameTime) {
    int perFrame = (int)(DWORD)(frameTime & 0xFFFFFFFF);
    return (DWORD)MulDiv((int)sizeImage, 80000000, perFrame);
}

}  // namespace

// Copies the fixed header out of the format block, so the result does not depend on the media type
// staying alive. The size test comes before each copy to prevent reading past a short block. On
// E_FAIL the header is left untouched. A colour table behind the header is not copied; PaletteOf
// finds it in the media type.
HRESULT ReadInputHeader(const AM_MEDIA_TYPE& mt, InputHeader* header) {
    if (IsEqualGUID(mt.formattype, FORMAT_VideoInfo) && mt.pbFormat && mt.cbFormat >= sizeof(VIDEOINFOHEADER)) {
        // Records which of the two headers was filled. BuildOutputType and PaletteOf choose their
        // fields by this flag.
        header->videoInfo2 = false;
        std::memcpy(&header->vih, mt.pbFormat, sizeof(VIDEOINFOHEADER));
        return S_OK;
    }
    if (IsEqualGUID(mt.formattype, FORMAT_VideoInfo2) && mt.pbFormat && mt.cbFormat >= sizeof(VIDEOINFOHEADER2)) {
        header->videoInfo2 = true;
        std::memcpy(&header->vih2, mt.pbFormat, sizeof(VIDEOINFOHEADER2));
        return S_OK;
    }
    return E_FAIL;
}

// Returns the format code, or 0 for a subtype that is not accepted. uFirst may be null, and it is
// written only for the planar subtypes tested first, so a caller must initialise it for the
// others.
int InputFormatOf(const GUID& subtype, DWORD compression, BOOL* uFirst) {
    if (IsEqualGUID(subtype, MEDIASUBTYPE_I420) || IsEqualGUID(subtype, MEDIASUBTYPE_IYUV) ||
        IsEqualGUID(subtype, MEDIASUBTYPE_YV12)) {
        // The plane order follows the compression code, not the subtype: a YV12 subtype whose
        // header says I420 still counts as U first.
        if (uFirst) *uFirst = compression == kFourccI420 || compression == kFourccIyuv;
        return kColorYv12;
    }
    // RGB565 is in kSubtypes because it is a valid output, so it must be turned away before the
    // search.
    if (IsEqualGUID(subtype, MEDIASUBTYPE_RGB565)) return 0;  // no input
    for (const SubtypeCode& s : kSubtypes)
        if (IsEqualGUID(subtype, *s.subtype)) return s.format;
    return 0;
}

int OutputFormatOf(const GUID& subtype) {
    if (IsEqualGUID(subtype, MEDIASUBTYPE_RGB8)) return 0;  // no output
    for (const SubtypeCode& s : kSubtypes)
        if (IsEqualGUID(subtype, *s.subtype)) return s.format;
    return 0;
}

// Row direction matters only for the RGB formats; the YUV cases ignore bottomUp. Codes with no
// output form, such as 0 or RGB8, give kOutputNone.
ColorOutputKind OutputKindOf(int format, bool bottomUp) {
    switch (format) {
        case kColorYuy2:
            return kOutputYuy2;
        case kColorUyvy:
            return kOutputUyvy;
        case kColorYv12:
            return kOutputYv12;
        case kColorArgb32:
            return bottomUp ? kOutputArgb32BottomUp : kOutputArgb32TopDown;
        case kColorRgb32:
            return bottomUp ? kOutputRgb32BottomUp : kOutputRgb32TopDown;
        case kColorRgb24:
            return bottomUp ? kOutputRgb24BottomUp : kOutputRgb24TopDown;
        case kColorRgb555:
            return bottomUp ? kOutputRgb555BottomUp : kOutputRgb555TopDown;
        case kColorRgb565:
            return bottomUp ? kOutputRgb565BottomUp : kOutputRgb565TopDown;
        default:
            return kOutputNone;
    }
}

// Returns a pointer to a constant GUID that the caller must not free, or null for an unknown code.
const GUID* SubtypeOf(int format) {
    for (const SubtypeCode& s : kSubtypes)
        if (s.format == format) return s.subtype;
    return nullptr;
}

// Lists the outputs allowed for an input, in order of preference. A zero outSubtype or
// outFormatType means no restriction. RGB32 input with outFormatType 1 gets five RGB entries, then
// three YUV ones, so the result is 8.
int OutputEntries(int inputFormat, int outSubtype, int outFormatType, const OutputEntry** entries, int capacity) {
    // RGB32, RGB24, RGB555 and RGB8 input offer RGB first; every other input YUV first.
    bool rgbFirst = inputFormat >= 6 && inputFormat <= 15;
    // ARGB32 is 5 in the settings, just below the RGB range, so it takes the second row and gets
    // YUV first.
    const OutputEntry* lists[2][2] = {{kRgbList, kYuvList}, {kYuvList, kRgbList}};
    // These counts are the lengths of kRgbList and kYuvList and must change with them; the inner
    // loop has no other bound.
    const int sizes[2][2] = {{10, 6}, {6, 10}};
    int order = rgbFirst ? 0 : 1;
    int n = 0;
    for (int l = 0; l < 2; ++l)
        for (int i = 0; i < sizes[order][l]; ++i) {
            const OutputEntry& e = lists[order][l][i];
            if (outSubtype != 0 && e.format != outSubtype) continue;
            if (outFormatType == 1 && e.videoInfo2) continue;
            if (outFormatType == 2 && !e.videoInfo2) continue;
            // Counting continues past capacity, so the result can exceed the number of pointers
            // stored. The pointers refer to the static lists and stay valid.
            if (n < capacity) entries[n] = &e;
            ++n;
        }
    return n;
}

// Describes one output entry at the input's picture size and frame rate. If the format buffer
// cannot be allocated, mt has already received its type, subtype and sample size.
HRESULT BuildOutputType(const OutputEntry& entry, const InputHeader& input, int aspect, CMediaType* mt) {
    const BITMAPINFOHEADER& in = input.Bitmap();
    BITMAPINFOHEADER bih{};
    bih.biSize = sizeof(BITMAPINFOHEADER);
    bih.biWidth = in.biWidth;
    // The sign is kept, so a top-down RGB input (negative height) leads to a top-down RGB output
    // type.
    bih.biHeight = in.biHeight;
    bih.biPlanes =
        (entry.compression == kFourccYv12 || entry.compression == kFourccI420 || entry.compression == kFourccIyuv) ? 3
                                                                                                                   : 1;
    bih.biBitCount = entry.bitCount;
    bih.biCompression = entry.compression;
    bih.biXPelsPerMeter = in.biXPelsPerMeter;
    bih.biYPelsPerMeter = in.biYPelsPerMeter;
    // Rounds each row up to 4 bytes: 639 pixels at 24 bits are 15336 bits, giving 480 units of 32
    // bits, or 1920 bytes. The 64-bit product avoids overflow, and a negative height makes it
    // negative, hence the sign change below.
    int64_t size = ((((int64_t)entry.bitCount * in.biWidth + 31) >> 5) * 4) * in.biHeight;
    bih.biSizeImage = (DWORD)(size < 0 ? -size : size);

    const RECT& source = input.videoInfo2 ? input.vih2.rcSource : input.vih.rcSource;
    const RECT& target = input.videoInfo2 ? input.vih2.rcTarget : input.vih.rcTarget;
    REFERENCE_TIME frameTime = input.videoInfo2 ? input.vih2.AvgTimePerFrame : input.vih.AvgTimePerFrame;

    mt->SetType(&MEDIATYPE_Video);
    mt->SetSubtype(entry.subtype);
    mt->SetTemporalCompression(FALSE);
    mt->SetSampleSize(bih.biSizeImage);
    if (!entry.videoInfo2) {
        // VIDEOINFO is larger than VIDEOINFOHEADER and has room for the colour masks written
        // below. The clearing leaves them zero for other formats.
        auto* vi = reinterpret_cast<VIDEOINFO*>(mt->AllocFormatBuffer(sizeof(VIDEOINFO)));
        if (!vi) return E_OUTOFMEMORY;
        std::memset(vi, 0, sizeof(VIDEOINFO));
        mt->SetFormatType(&FORMAT_VideoInfo);
        vi->rcSource = source;
        vi->rcTarget = target;
        vi->AvgTimePerFrame = frameTime;
        vi->dwBitRate = BitRate(bih.biSizeImage, frameTime);
        vi->bmiHeader = bih;
        if (entry.format == kColorRgb565) {
            vi->dwBitMasks[0] = 0xF800;
            vi->dwBitMasks[1] = 0x07E0;
            vi->dwBitMasks[2] = 0x001F;
        } else if (entry.format == kColorRgb555) {
            vi->dwBitMasks[0] = 0x7C00;
            vi->dwBitMasks[1] = 0x03E0;
            vi->dwBitMasks[2] = 0x001F;
        }
    } else {
        auto* v2 = reinterpret_cast<VIDEOINFOHEADER2*>(mt->AllocFormatBuffer(sizeof(VIDEOINFOHEADER2)));
        if (!v2) return E_OUTOFMEMORY;
        std::memset(v2, 0, sizeof(VIDEOINFOHEADER2));
        mt->SetFormatType(&FORMAT_VideoInfo2);
        v2->rcSource = source;
        v2->rcTarget = target;
        v2->AvgTimePerFrame = frameTime;
        v2->dwBitRate = BitRate(bih.biSizeImage, frameTime);
        // A forced ratio wins, then the ratio of a VideoInfo2 input. A VideoInfo input carries
        // none, so the picture size is used: 720 by -480 gives 720:480.
        if (aspect == 1) {
            v2->dwPictAspectRatioX = 4;
            v2->dwPictAspectRatioY = 3;
        } else if (aspect == 2) {
            v2->dwPictAspectRatioX = 16;
            v2->dwPictAspectRatioY = 9;
        } else if (input.videoInfo2) {
            v2->dwPictAspectRatioX = input.vih2.dwPictAspectRatioX;
            v2->dwPictAspectRatioY = input.vih2.dwPictAspectRatioY;
        } else {
            v2->dwPictAspectRatioX = (DWORD)std::labs(in.biWidth);
            v2->dwPictAspectRatioY = (DWORD)std::labs(in.biHeight);
        }
        v2->bmiHeader = bih;
    }
    return S_OK;
}

// Finds the colour table behind the header and limits its length to what the block really holds.
// With 64 bytes after the header and biClrUsed 0, entries becomes 16.
const BYTE* PaletteOf(const AM_MEDIA_TYPE& mt, const InputHeader& header, int* entries) {
    ULONG offset = header.videoInfo2 ? sizeof(VIDEOINFOHEADER2) : sizeof(VIDEOINFOHEADER);
    // The comparison comes first because the subtraction is unsigned and would wrap for a short
    // block.
    ULONG room = mt.cbFormat > offset ? (mt.cbFormat - offset) / 4 : 0;
    // Zero in biClrUsed means a full table of 256 colours for 8-bit video.
    ULONG used = header.Bitmap().biClrUsed ? header.Bitmap().biClrUsed : 256;
    if (used > 256) used = 256;
    if (used > room) used = room;
    *entries = (int)used;
    // Points into mt's own format block, so it is valid only as long as that block. It can be
    // non-null with zero entries; callers must go by the count.
    return mt.pbFormat ? mt.pbFormat + offset : nullptr;
}

}  // namespace colorspace

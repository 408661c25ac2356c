/*
 * Defines the binary blocks that pbFormat of a media type points to, for audio and video, with the
 * macros that compute their sizes and reach their variable tails. A reader first checks the format
 * type and block length, then casts the bytes to the matching structure. Layout is therefore the
 * contract, and static_asserts pin several of the sizes.
 */
#pragma once
// The format blocks media types carry, with their Windows layouts and sizes.
#include "win32/types.h"

// Counts 100 ns units: one second is 10,000,000, and a frame at 30 per second lasts about 333,333.
typedef LONGLONG REFERENCE_TIME;
typedef double REFTIME;

#include "win32/dib.h"

#ifndef MAKEFOURCC
// The first character lands in the lowest byte, so 'Y','U','Y','2' gives 0x32595559. The BYTE
// casts stop a negative char from sign-extending over the other bytes.
#define MAKEFOURCC(a, b, c, d)                                                                    \
    (static_cast<DWORD>(static_cast<BYTE>(a)) | (static_cast<DWORD>(static_cast<BYTE>(b)) << 8) | \
     (static_cast<DWORD>(static_cast<BYTE>(c)) << 16) | (static_cast<DWORD>(static_cast<BYTE>(d)) << 24))
#endif
#ifndef mmioFOURCC
#define mmioFOURCC MAKEFOURCC
#endif
// Takes a multi-character literal, whose first character common compilers put in the high byte,
// and reverses it: 'YUY2' is 0x59555932 and becomes 0x32595559, the same as MAKEFOURCC.
#define FCC(ch4)                                                                                   \
    ((((DWORD)(ch4)&0xFF) << 24) | (((DWORD)(ch4)&0xFF00) << 8) | (((DWORD)(ch4)&0xFF0000) >> 8) | \
     (((DWORD)(ch4)&0xFF000000) >> 24))

#include "win32/waveformat.h"

#define WAVE_FORMAT_UNKNOWN 0x0000
#define WAVE_FORMAT_ADPCM 0x0002
#define WAVE_FORMAT_IEEE_FLOAT 0x0003
#define WAVE_FORMAT_ALAW 0x0006
#define WAVE_FORMAT_MULAW 0x0007
#define WAVE_FORMAT_MPEG 0x0050
#define WAVE_FORMAT_MPEGLAYER3 0x0055
#define WAVE_FORMAT_DOLBY_AC3_SPDIF 0x0092
#define WAVE_FORMAT_WMAUDIO2 0x0161
#define WAVE_FORMAT_EXTENSIBLE 0xFFFE

#pragma pack(push, 1)
typedef struct mpeg1waveformat_tag {
    WAVEFORMATEX wfx;
    WORD fwHeadLayer;
    DWORD dwHeadBitrate;
    WORD fwHeadMode;
    WORD fwHeadModeExt;
    WORD wHeadEmphasis;
    WORD fwHeadFlags;
    DWORD dwPTSLow;
    DWORD dwPTSHigh;
} MPEG1WAVEFORMAT, *PMPEG1WAVEFORMAT;

// Byte packing matters here: the fields end at byte 30, and natural alignment to the DWORD would
// pad the structure to 32.
typedef struct mpeglayer3waveformat_tag {
    WAVEFORMATEX wfx;
    WORD wID;
    DWORD fdwFlags;
    WORD nBlockSize;
    WORD nFramesPerBlock;
    WORD nCodecDelay;
} MPEGLAYER3WAVEFORMAT, *PMPEGLAYER3WAVEFORMAT;
#pragma pack(pop)
static_assert(sizeof(MPEG1WAVEFORMAT) == 40);
static_assert(sizeof(MPEGLAYER3WAVEFORMAT) == 30);

#define ACM_MPEG_LAYER1 0x0001
#define ACM_MPEG_LAYER2 0x0002
#define ACM_MPEG_LAYER3 0x0004
#define ACM_MPEG_STEREO 0x0001
#define ACM_MPEG_JOINTSTEREO 0x0002
#define ACM_MPEG_DUALCHANNEL 0x0004
#define ACM_MPEG_SINGLECHANNEL 0x0008
#define ACM_MPEG_PRIVATEBIT 0x0001
#define ACM_MPEG_COPYRIGHT 0x0002
#define ACM_MPEG_ORIGINALHOME 0x0004
#define ACM_MPEG_PROTECTIONBIT 0x0008
#define ACM_MPEG_ID_MPEG1 0x0010
// The bytes after wfx, as wfx.cbSize should report them: 2 + 4 + 2 + 2 + 2 = 12.
#define MPEGLAYER3_WFX_EXTRA_BYTES 12
#define MPEGLAYER3_ID_UNKNOWN 0
#define MPEGLAYER3_ID_MPEG 1
#define MPEGLAYER3_FLAG_PADDING_ISO 0x00000000
#define MPEGLAYER3_FLAG_PADDING_ON 0x00000001
#define MPEGLAYER3_FLAG_PADDING_OFF 0x00000002

typedef struct tagVIDEOINFOHEADER {
    RECT rcSource;
    RECT rcTarget;
    DWORD dwBitRate;
    DWORD dwBitErrorRate;
    REFERENCE_TIME AvgTimePerFrame;
    BITMAPINFOHEADER bmiHeader;
} VIDEOINFOHEADER;
static_assert(sizeof(VIDEOINFOHEADER) == 88);

// Six DWORDs sit before bmiHeader, moving it from offset 48 to 72, so this block must not be read
// through a VIDEOINFOHEADER pointer or HEADER().
typedef struct tagVIDEOINFOHEADER2 {
    RECT rcSource;
    RECT rcTarget;
    DWORD dwBitRate;
    DWORD dwBitErrorRate;
    REFERENCE_TIME AvgTimePerFrame;
    DWORD dwInterlaceFlags;
    DWORD dwCopyProtectFlags;
    DWORD dwPictAspectRatioX;
    DWORD dwPictAspectRatioY;
    union {
        DWORD dwControlFlags;
        DWORD dwReserved1;
    };
    DWORD dwReserved2;
    BITMAPINFOHEADER bmiHeader;
} VIDEOINFOHEADER2;
static_assert(sizeof(VIDEOINFOHEADER2) == 112);

#define AMINTERLACE_IsInterlaced 0x00000001
#define AMINTERLACE_1FieldPerSample 0x00000002
#define AMINTERLACE_Field1First 0x00000004
// The pattern and display mode are two-bit numbers, not separate flags. Mask before comparing:
// 0x30 also contains the bit of Field2Only, 0x10.
#define AMINTERLACE_FieldPatternMask 0x00000030
#define AMINTERLACE_FieldPatField1Only 0x00000000
#define AMINTERLACE_FieldPatField2Only 0x00000010
#define AMINTERLACE_FieldPatBothRegular 0x00000020
#define AMINTERLACE_FieldPatBothIrregular 0x00000030
#define AMINTERLACE_DisplayModeMask 0x000000c0
#define AMINTERLACE_DisplayModeBobOnly 0x00000000
#define AMINTERLACE_DisplayModeWeaveOnly 0x00000040
#define AMINTERLACE_DisplayModeBobOrWeave 0x00000080
#define AMCONTROL_USED 0x00000001
#define AMCONTROL_PAD_TO_4x3 0x00000002
#define AMCONTROL_PAD_TO_16x9 0x00000004

typedef struct tagMPEG1VIDEOINFO {
    VIDEOINFOHEADER hdr;
    DWORD dwStartTimeCode;
    DWORD cbSequenceHeader;
    BYTE bSequenceHeader[1];
} MPEG1VIDEOINFO;
// Measures from the start of the trailing array, because sizeof would count its placeholder
// element and padding: 96 plus a 140-byte sequence header is 236.
#define SIZE_MPEG1VIDEOINFO(pv) (FIELD_OFFSET(MPEG1VIDEOINFO, bSequenceHeader[0]) + (pv)->cbSequenceHeader)

typedef struct tagMPEG2VIDEOINFO {
    VIDEOINFOHEADER2 hdr;
    DWORD dwStartTimeCode;
    DWORD cbSequenceHeader;
    DWORD dwProfile;
    DWORD dwLevel;
    DWORD dwFlags;
    DWORD dwSequenceHeader[1];
} MPEG2VIDEOINFO;
static_assert(sizeof(MPEG2VIDEOINFO) == 136);
#ifndef FIELD_OFFSET
// Defined after its first mention above, which works because a macro body is expanded where it is
// used.
#define FIELD_OFFSET(type, field) (static_cast<LONG>(offsetof(type, field)))
#endif
// cbSequenceHeader counts bytes although the array holds DWORDs, so it is added unscaled to the
// offset, 132.
#define SIZE_MPEG2VIDEOINFO(pv) (FIELD_OFFSET(MPEG2VIDEOINFO, dwSequenceHeader[0]) + (pv)->cbSequenceHeader)
#define MPEG2_SEQUENCE_INFO(pv) (reinterpret_cast<BYTE*>((pv)->dwSequenceHeader))

// These numbers are not the codes of an MPEG-2 sequence extension, where Main profile is 4 rather
// than 2; translate when filling dwProfile.
enum AM_MPEG2Profile {
    AM_MPEG2Profile_Simple = 1,
    AM_MPEG2Profile_Main,
    AM_MPEG2Profile_SNRScalable,
    AM_MPEG2Profile_SpatiallyScalable,
    AM_MPEG2Profile_High
};
enum AM_MPEG2Level { AM_MPEG2Level_Low = 1, AM_MPEG2Level_Main, AM_MPEG2Level_High1440, AM_MPEG2Level_High };

// Helpers on VIDEOINFOHEADER as filter code uses them.
#define WIDTHBYTES(bits) (static_cast<DWORD>((((bits) + 31) & (~31)) / 8))
// Rows are padded to four bytes: 101 pixels at 24 bits are 2424 bits, rounded up to 2432, or 304
// bytes.
#define DIBWIDTHBYTES(bi) \
    (static_cast<DWORD>(WIDTHBYTES(static_cast<DWORD>((bi).biWidth) * static_cast<DWORD>((bi).biBitCount))))
#define _DIBSIZE(bi) (DIBWIDTHBYTES(bi) * static_cast<DWORD>((bi).biHeight))
// A top-down bitmap has a negative height. The DWORD product wraps and multiplying by -1 wraps it
// back: 4 by -2 pixels at 32 bits gives 32. The argument is evaluated several times, so pass no
// side effects.
#define DIBSIZE(bi) ((bi).biHeight < 0 ? (-1) * (_DIBSIZE(bi)) : _DIBSIZE(bi))
#define HEADER(pVideoInfo) (&((reinterpret_cast<VIDEOINFOHEADER*>(pVideoInfo))->bmiHeader))
#define SIZE_PREHEADER (FIELD_OFFSET(VIDEOINFOHEADER, bmiHeader))
#define SIZE_VIDEOHEADER (sizeof(BITMAPINFOHEADER) + SIZE_PREHEADER)

// VIDEOINFO: VIDEOINFOHEADER followed by room for a palette or the colour masks.
#define iPALETTE_COLORS 256
#define iMASK_COLORS 3
typedef struct tagTrueColorInfo {
    DWORD dwBitMasks[iMASK_COLORS];
    RGBQUAD bmiColors[iPALETTE_COLORS];
} TRUECOLORINFO;
// The fields up to bmiHeader match VIDEOINFOHEADER, so HEADER() works on both; the union then
// starts at offset 88.
typedef struct tagVIDEOINFO {
    RECT rcSource;
    RECT rcTarget;
    DWORD dwBitRate;
    DWORD dwBitErrorRate;
    REFERENCE_TIME AvgTimePerFrame;
    BITMAPINFOHEADER bmiHeader;
    // The views overlap at the same address. A palette that follows colour masks must be reached
    // through TrueColorInfo, since bmiColors starts where the masks do.
    union {
        RGBQUAD bmiColors[iPALETTE_COLORS];
        DWORD dwBitMasks[iMASK_COLORS];
        TRUECOLORINFO TrueColorInfo;
    };
} VIDEOINFO;
#define COLORS(pVideoInfo) (reinterpret_cast<RGBQUAD*>(&((pVideoInfo)->bmiColors[0])))
#define BITMASKS(pVideoInfo) (reinterpret_cast<DWORD*>(&((pVideoInfo)->dwBitMasks[0])))

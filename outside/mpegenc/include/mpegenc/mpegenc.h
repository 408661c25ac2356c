#pragma once
// The MPEG encoder filter (module kvmpeg2enc.so): video input pin 0, audio input pin 1
// (PCM, 48 kHz, stereo, 16-bit), IFileSinkFilter for the output path and five private
// interfaces. Methods are known by their position in the table (QueryInterface is 0);
// each takes 32-bit integers. Positions named SetOptionNN are accepted and ignored.
//
// Output: program streams "<path up to .mpg>_<n>.mpg", n from 0, a new file each time
// the maximum file size would be passed. With elementary streams switched on the
// recording is "<folder><name>.mpv" (video) and "<folder><name>.mpa" (audio), name being
// the path's file name without ".mpg"; each continues in pieces "<...>.mpv.<n>" and
// "<...>.mpa.<n>" (n 0 to 99) every time the piece size is reached. A stream is the
// plain concatenation of its file and its pieces in order.
#include "dshow/dshow.h"

// {5083B9E8-713F-40AA-B5F3-2AD35D3D7498}
DEFINE_GUID(CLSID_MpegEncoder, 0x5083b9e8, 0x713f, 0x40aa, 0xb5, 0xf3, 0x2a, 0xd3, 0x5d, 0x3d, 0x74, 0x98);
// {C291943E-8A3F-468E-AADD-66FE34C5EB8A}
DEFINE_GUID(IID_IMpegEncoderConfig, 0xc291943e, 0x8a3f, 0x468e, 0xaa, 0xdd, 0x66, 0xfe, 0x34, 0xc5, 0xeb, 0x8a);
// {A07A54EA-29F5-4A54-9BA9-C0F501959C33}
DEFINE_GUID(IID_IMpegEncoderOutput, 0xa07a54ea, 0x29f5, 0x4a54, 0x9b, 0xa9, 0xc0, 0xf5, 0x01, 0x95, 0x9c, 0x33);
// {EED418E0-FBF0-40E4-9AE4-773388B82A89}
DEFINE_GUID(IID_IMpegEncoderQuality, 0xeed418e0, 0xfbf0, 0x40e4, 0x9a, 0xe4, 0x77, 0x33, 0x88, 0xb8, 0x2a, 0x89);
// {E750D754-A6BE-4EBD-A0FA-85E5100E6F3E}
DEFINE_GUID(IID_IMpegEncoderStreamOptions, 0xe750d754, 0xa6be, 0x4ebd, 0xa0, 0xfa, 0x85, 0xe5, 0x10, 0x0e, 0x6f, 0x3e);
// {1DA46474-BD95-4CB3-A68D-2D18589E2577}
DEFINE_GUID(IID_IMpegEncoderLongDvd, 0x1da46474, 0xbd95, 0x4cb3, 0xa6, 0x8d, 0x2d, 0x18, 0x58, 0x9e, 0x25, 0x77);

// Stream types (method 3): 7/8 DVD 720 wide NTSC/PAL, 2/12 DVD 352 wide NTSC/PAL (frame
// size from method 54), 3/4 VCD NTSC/PAL, 9/10 SVCD NTSC/PAL. Without one the recording
// is DVD at the input's size and the rate of method 8 (MPEG frame-rate code: 3 is 25,
// 4 is 29.97 frames a second). Method 13 with 1 writes the elementary streams.
interface IMpegEncoderConfig : public IUnknown {
    STDMETHOD(SetStreamType)(int streamType) = 0;             // 3
    STDMETHOD(SetOption04)(int value) = 0;                    // 4
    STDMETHOD(SetVideoBitRate)(int bitsPerSecond) = 0;        // 5
    STDMETHOD(SetOption06)(int value) = 0;                    // 6
    STDMETHOD(SetOption07)(int value) = 0;                    // 7
    STDMETHOD(SetFrameRateCode)(int code) = 0;                // 8
    STDMETHOD(SetOption09)(int value) = 0;                    // 9
    STDMETHOD(SetMaxFileSize)(int megabytes) = 0;             // 10
    STDMETHOD(SetOption11)(int value) = 0;                    // 11
    STDMETHOD(SetOption12)(int value) = 0;                    // 12
    STDMETHOD(SetElementaryStreams)(int enable) = 0;          // 13
    STDMETHOD(SetOption14)(int value) = 0;                    // 14
    STDMETHOD(SetOption15)(int value) = 0;                    // 15
    STDMETHOD(SetOption16)(int value) = 0;                    // 16
    STDMETHOD(SetValueA)(int value) = 0;                      // 17
    STDMETHOD(SetValueB)(int value) = 0;                      // 18
    STDMETHOD(SetOption19)(int value) = 0;                    // 19
    STDMETHOD(SetOption20)(int value) = 0;                    // 20
    STDMETHOD(SetOption21)(int value) = 0;                    // 21
    STDMETHOD(SetOption22)(int value) = 0;                    // 22
    STDMETHOD(SetOption23)(int value) = 0;                    // 23
    STDMETHOD(SetOption24)(int value) = 0;                    // 24
    STDMETHOD(SetOption25)(int value) = 0;                    // 25
    STDMETHOD(SetOption26)(int value) = 0;                    // 26
    STDMETHOD(SetAudioBitRate)(int kbitPerSecond) = 0;        // 27
    STDMETHOD(SetOption28)(int value) = 0;                    // 28
    STDMETHOD(SetAudioSampleRate)(int samplesPerSecond) = 0;  // 29
    STDMETHOD(SetOption30)(int value) = 0;                    // 30
    STDMETHOD(SetAudioChannels)(int channels) = 0;            // 31
    STDMETHOD(SetOption32)(int value) = 0;                    // 32
    STDMETHOD(SetOption33)(int value) = 0;                    // 33
    STDMETHOD(SetOption34)(int value) = 0;                    // 34
    STDMETHOD(SetOption35)(int value) = 0;                    // 35
    STDMETHOD(SetOption36)(int value) = 0;                    // 36
    STDMETHOD(SetOption37)(int value) = 0;                    // 37
    STDMETHOD(SetOption38)(int value) = 0;                    // 38
    STDMETHOD(SetOption39)(int value) = 0;                    // 39
    STDMETHOD(SetOption40)(int value) = 0;                    // 40
    STDMETHOD(SetOption41)(int value) = 0;                    // 41
    STDMETHOD(SetOption42)(int value) = 0;                    // 42
    STDMETHOD(SetOption43)(int value) = 0;                    // 43
    STDMETHOD(SetOption44)(int value) = 0;                    // 44
    STDMETHOD(SetOption45)(int value) = 0;                    // 45
    STDMETHOD(SetOption46)(int value) = 0;                    // 46
    STDMETHOD(SetOption47)(int value) = 0;                    // 47
    STDMETHOD(SetOption48)(int value) = 0;                    // 48
    STDMETHOD(SetOption49)(int value) = 0;                    // 49
    STDMETHOD(SetOption50)(int value) = 0;                    // 50
    STDMETHOD(SetOption51)(int value) = 0;                    // 51
    STDMETHOD(SetOption52)(int value) = 0;                    // 52
    STDMETHOD(SetOption53)(int value) = 0;                    // 53
    STDMETHOD(SetFrameSize)(int width, int height) = 0;       // 54
};

interface IMpegEncoderOutput : public IUnknown {
    STDMETHOD(GetFileCount)(int* count) = 0;  // 3: program-stream files of the last recording
    STDMETHOD(SetOption04)(int value) = 0;    // 4
};

// Method 5 (1): B-frames; 7 (1): rate-distortion macroblock decision; 9 (1): trellis
// quantisation; 15: motion search range (the first value, in pixels); 3: closed GOPs.
interface IMpegEncoderQuality : public IUnknown {
    STDMETHOD(SetClosedGop)(int enable) = 0;                            // 3
    STDMETHOD(SetOption04)(int value) = 0;                              // 4
    STDMETHOD(SetBFrames)(int enable) = 0;                              // 5
    STDMETHOD(SetOption06)(int value) = 0;                              // 6
    STDMETHOD(SetRateDistortion)(int enable) = 0;                       // 7
    STDMETHOD(SetOption08)(int value) = 0;                              // 8
    STDMETHOD(SetTrellis)(int enable) = 0;                              // 9
    STDMETHOD(SetOption10)(int value) = 0;                              // 10
    STDMETHOD(SetOption11)(int value) = 0;                              // 11
    STDMETHOD(SetOption12)(int value) = 0;                              // 12
    STDMETHOD(SetOption13)(int value) = 0;                              // 13
    STDMETHOD(SetOption14)(int value) = 0;                              // 14
    STDMETHOD(SetSearchRange)(int x, int y, int halfX, int halfY) = 0;  // 15
};

interface IMpegEncoderStreamOptions : public IUnknown {
    // Elementary streams: piece size in megabytes (0: one file each), and how many video
    // frames may pass before what was encoded reaches the files.
    STDMETHOD(SetPieceOptions)(int pieceSizeMB, int flushFrames) = 0;  // 3
};

interface IMpegEncoderLongDvd : public IUnknown {
    STDMETHOD(SetLongDvd)(int enable) = 0;  // 3: long-play DVD (low rates, lower peak rate)
};

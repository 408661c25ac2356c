#pragma once
// One layer's input: the file, its source, the parsed headers, and the picture
// numbering that moves through the stream forwards and backwards.
#include <cstdio>

#include "mpeg/file_source.h"
#include "mpeg/stream_headers.h"

struct MpegTimeCode {
    BYTE drop_frame_flag;
    BYTE hours;
    BYTE minutes;
    BYTE seconds;
    BYTE pictures;
    BYTE closed_gop;
    BYTE broken_link;
};

// Where the current picture's header fields begin, and its place in its GOP.
struct MpegPicturePosition {
    BYTE secondField = 0;
    PesPacketRecord record;
    LONGLONG offset = 0;
    LONG codedPosition = -1;
};

class MpegInputStream {
public:
    MpegInputStream();
    ~MpegInputStream();
    MpegInputStream(const MpegInputStream&) = delete;
    MpegInputStream& operator=(const MpegInputStream&) = delete;

    int Open(const char* path, int streamIndex, int bufferSize);
    int OpenTyped(const char* path, BOOL isProgramStream, int streamIndex, int bufferSize);
    void Close();
    int SniffStreamType(int* type);

    // Numbering, counting and navigation.
    int CountPictures();
    int PositionOnFirstPicture();
    int ReadToNextPicture(int secondFieldRule, BOOL forgetGop, LONG codedPosition);
    int ReadToPreviousPicture(int secondFieldRule, BOOL forgetGop, LONG codedPosition);
    int SeekToLastPicture();
    int PictureNumber(LONG* number);
    int FindGopBackward();
    int RestorePosition(const PesPacketRecord& record, LONGLONG offset, int secondFieldRule);
    int FindGop();
    int RereadCurrentPicture();
    int NextPicture();
    int NextFrame();
    int StepBack();
    int PreviousFrame();
    int PreviousPicture();
    int SeekToPicture(LONG number);

    // Header parsers, each entered with its start code consumed.
    int ParseSequenceHeader();
    int ParseSequenceExtensions();
    // Reads the extension and user-data blocks that follow a header up to the next
    // other start code; `parseOne` parses one extension by its identifier.
    int ParseExtensions(int (MpegInputStream::*parseOne)(int id));
    int ParseSequenceExtensionById(int id);
    int ParsePictureExtensionById(int id);
    int ParseSequenceExtension();
    int ParseSequenceDisplayExtension();
    int ParseSequenceScalableExtension();
    int ParseGopHeader();
    int ParsePictureHeader();
    int ParsePictureExtensions();
    int ParseQuantMatrixExtension();
    int ParsePictureCodingExtension();
    int ParsePictureDisplayExtension();
    int ParsePictureSpatialScalableExtension();
    int ParseCopyrightExtension();
    int UnsupportedExtension();

    MpegFileSource& Reader() { return source_; }
    BOOL IsOpen() const { return file_ != nullptr; }
    BOOL IsProgramStream() const { return programStream_; }

    // Read directly by the decoder and its users.
    MpegStreamHeaders headers;
    LONG firstPictureNumber = -1;
    LONG lastPictureNumber = -1;
    DWORD averagePictureBytes = 0;
    DWORD minimumPictureSize = 0;
    double frameRate = 0.0;
    BYTE mpeg2 = 0;
    int streamIndex = 0;
    int status = mpeg_status::kNotOpen;
    MpegTimeCode timeCode{};
    MpegPicturePosition current;

private:
    void Reset();
    int FinishOpen(BOOL isProgramStream, int streamIndex, int bufferSize);
    int ParseFailed();
    int ReadQuantMatrix(BYTE* matrix);
    void ComputeMinimumPictureSize();
    LONG TimeCodeBase() const;
    void CopyTimeCodeFromHeaders();
    void ApplySecondFieldRule(int rule);
    int PictureHeaderAt();  // parse the picture header whose start code is next

    FILE* file_ = nullptr;
    MpegFileSource source_;
    BOOL programStream_ = FALSE;
    LONGLONG fileSize_ = 0;
    BOOL gopMetLast_ = FALSE;  // the last forward picture search passed a GOP header
};

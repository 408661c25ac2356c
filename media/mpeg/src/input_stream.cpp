// MpegInputStream: opening a file, sniffing its type, attaching the source.
#include <cstring>
#include <memory>
#include <new>

#include "mpeg/input_stream.h"

using namespace mpeg_status;

namespace {
// Start codes are compared as full 32-bit words with their 00 00 01 prefix, so these values match
// what Get32 and Peek32 return.
constexpr DWORD kSequenceHeaderCode = 0x1B3;
constexpr DWORD kPackStartCode = 0x1BA;
constexpr DWORD kFirstVideoStreamCode = 0x1E0;
constexpr BYTE kTransportSync = 0x47;
}  // namespace

MpegInputStream::MpegInputStream() { Reset(); }

// The source is detached first, so it does not keep a handle that fclose has already ended.
MpegInputStream::~MpegInputStream() {
    source_.Detach();
    if (file_ != nullptr) std::fclose(file_);
}

// Puts the members back to their state before opening, but does not close file_; Close does that
// first. The non-zero defaults are what a stream without MPEG-2 picture extensions needs: frame
// pictures, progressive, frame prediction.
void MpegInputStream::Reset() {
    std::memset(&headers, 0, sizeof headers);
    headers.temporal_reference = -1;
    headers.f_code[0][0] = headers.f_code[0][1] = headers.f_code[1][0] = headers.f_code[1][1] = 1;
    headers.picture_structure = kFramePicture;
    headers.frame_pred_frame_dct = 1;
    headers.progressive_frame = 1;
    firstPictureNumber = lastPictureNumber = -1;
    averagePictureBytes = 0;
    minimumPictureSize = 0;
    frameRate = 0.0;
    mpeg2 = 0;
    streamIndex = 0;
    timeCode = MpegTimeCode{};
    current = MpegPicturePosition();
    current.record.headerLength = kStepFailed;  // no picture yet
    current.codedPosition = -1;
    programStream_ = FALSE;
    fileSize_ = 0;
    gopMetLast_ = FALSE;
    // Both open methods run only in this state, so a stream must be closed before it is opened
    // again.
    status = kNotOpen;
}

// Reset overwrites status, so a caller that closes after a failure has to keep the error code
// itself, as Open and FinishOpen do.
void MpegInputStream::Close() {
    source_.Detach();
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    Reset();
}

int MpegInputStream::Open(const char* path, int index, int bufferSize) {
    if (status != kNotOpen) return kBadState;
    // The index is added to stream id 0xE0 in FinishOpen, so 0 to 15 covers 0xE0 to 0xEF.
    if (path == nullptr || index < 0 || index > 15) return kBadState;
    file_ = std::fopen(path, "rb");
    if (file_ == nullptr) return kFileError;
    int type = 0;
    int r = SniffStreamType(&type);
    if (r != kOk) {
        Close();
        return r;
    }
    return FinishOpen(type == 1, index, bufferSize);
}

// Skips the sniffing for a caller that already knows the container; from here on both ways of
// opening share FinishOpen.
int MpegInputStream::OpenTyped(const char* path, BOOL isProgramStream, int index, int bufferSize) {
    if (status != kNotOpen) return kBadState;
    if (path == nullptr || index < 0 || index > 15) return kBadState;
    file_ = std::fopen(path, "rb");
    if (file_ == nullptr) return kFileError;
    return FinishOpen(isProgramStream, index, bufferSize);
}

int MpegInputStream::FinishOpen(BOOL isProgramStream, int index, int bufferSize) {
    programStream_ = isProgramStream;
    streamIndex = index;
    // The order inside the condition matters: seek to the end, read the size there, then go back
    // to byte 0, since sniffing may have moved the file position.
    if (fseeko(file_, 0, SEEK_END) != 0 || (fileSize_ = ftello(file_)) < 0 || fseeko(file_, 0, SEEK_SET) != 0) {
        Close();
        return kFileError;
    }
    // Index 2 of a program stream selects id 0xE2; an elementary stream has no packets to choose
    // from and passes 0.
    int r = source_.Attach(file_, isProgramStream ? 0xE0 + index : 0, bufferSize);
    if (r != kOk) {
        Close();
        return r;
    }
    // Skips everything before the first sequence header. Running out of data shows up as a source
    // status other than kOk, which is read before Close detaches the source.
    for (;;) {
        source_.NextStartCode();
        if (source_.Status() != kOk) {
            r = source_.Status();
            Close();
            return r;
        }
        DWORD code = source_.Get32();
        if (code == kSequenceHeaderCode) break;
    }
    r = ParseSequenceHeader();
    if (r != kOk) {
        Close();
        return r;
    }
    // Without the MPEG-2 extension these fields are not in the stream, yet the decoder's set-up
    // depends on them: chroma_format 1 gives half-size chroma in both directions.
    if (!mpeg2) {
        headers.progressive_sequence = 1;
        headers.chroma_format = 1;
        headers.matrix_coefficients = 5;
    }
    if (minimumPictureSize == 0) ComputeMinimumPictureSize();
    if (PositionOnFirstPicture() != kOk) {
        Close();
        return kStepFailed;
    }
    // The time code now belongs to the first picture's GOP, or is zero if there was none, so this
    // becomes the origin for SeekToPicture.
    firstPictureNumber = TimeCodeBase();
    status = kOk;
    return kOk;
}

void MpegInputStream::ComputeMinimumPictureSize() {
    DWORD mbw = (headers.horizontal_size + 15u) / 16u;
    // An interlaced sequence needs whole macroblock rows in each field, so rows come in pairs: 496
    // lines give 2 * (527 / 32) = 32 rows, where a progressive sequence gives 31.
    DWORD mbh = (mpeg2 && !headers.progressive_sequence) ? 2u * ((headers.vertical_size + 31u) / 32u)
                                                         : (headers.vertical_size + 15u) / 16u;
    DWORD n = mbw * mbh;
    if (!mpeg2) {
        minimumPictureSize = 12 + n / 3;
    } else if (headers.progressive_sequence) {
        minimumPictureSize = 20 + n / 3;
    } else {
        // A picture here may be a single field with half the macroblocks. For 720x576 that is 45 *
        // 36 = 1620 macroblocks and 20 + 270 = 290 bytes.
        minimumPictureSize = 20 + n / 6;
    }
}

// Reads the raw file through a temporary source, which is freed on every return. On success status
// stays kNotOpen and FinishOpen completes the opening.
int MpegInputStream::SniffStreamType(int* type) {
    std::unique_ptr<MpegPlainFileSource> plain(new (std::nothrow) MpegPlainFileSource());
    if (!plain) return status = kNoMemory;
    int r = plain->Attach(file_, 2048);
    if (r != kOk) return status = (r < 0 ? r : kFileError);
    int st = kOk;
    DWORD first = plain->PeekByte(&st);
    if (st != kOk) return status = (st < 0 ? st : kBadData);
    if (first == kTransportSync) return status = kUnsupported;
    plain->NextStartCode();
    if (plain->Status() < 0) return status = kReadError;
    if (plain->Status() != kOk) return status = kBadData;
    DWORD code = plain->Peek32(&st);
    if (st < 0) return status = kReadError;
    if (st != kOk) return status = kBadData;
    // The first start code decides: a sequence header means an elementary stream, a pack or the
    // first video packet a program stream. Any other code is refused.
    if (code == kSequenceHeaderCode) {
        *type = 0;
    } else if (code == kPackStartCode || code == kFirstVideoStreamCode) {
        *type = 1;
    } else {
        return status = kBadData;
    }
    return kOk;
}

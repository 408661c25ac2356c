// MpegInputStream: picture numbering by GOP time codes, counting, and moving
// from picture header to picture header in both directions.
#include <cmath>

#include "mpeg/input_stream.h"

using namespace mpeg_status;

namespace {
// The codes at which the searches below stop or act; other start codes, such as those of slices,
// are passed over.
constexpr DWORD kPictureCode = 0x100;
constexpr DWORD kSequenceHeaderCode = 0x1B3;
constexpr DWORD kSequenceEndCode = 0x1B7;
constexpr DWORD kGopCode = 0x1B8;
}  // namespace

// The number of the GOP's first picture from its time code. A reserved or
// negative frame rate counts as 0, so that no number runs away.
LONG MpegInputStream::TimeCodeBase() const {
    double f = frameRate > 0.0 ? frameRate : 0.0;
    LONG s = 3600L * timeCode.hours + 60L * timeCode.minutes + timeCode.seconds;
    // Drop-frame time codes follow the true rate, others the rounded one. At 30000/1001 pictures
    // per second, one hour gives trunc(107892.1) = 107892 with the flag and 3600 * 30 = 108000
    // without it.
    if (timeCode.drop_frame_flag) return static_cast<LONG>(std::trunc(s * f)) + timeCode.pictures;
    return s * static_cast<LONG>(std::trunc(f + 0.5)) + timeCode.pictures;
}

// Rule 0 marks a first field, rule 1 a second field, and any other value, such as the -1 used by
// callers, leaves the flag alone. A frame picture clears it whatever the rule.
void MpegInputStream::ApplySecondFieldRule(int rule) {
    if (headers.picture_structure == kFramePicture) {
        current.secondField = 0;
    } else if (rule == 0) {
        current.secondField = 0;
    } else if (rule == 1) {
        current.secondField = 1;
    }
}

// A saved position lies just behind the picture start code, so the header can be parsed from there
// at once, which fills headers for that picture again. The coded position is not a parameter;
// callers put it back themselves afterwards.
int MpegInputStream::RestorePosition(const PesPacketRecord& record, LONGLONG offset, int secondFieldRule) {
    source_.SetStatus(kOk);
    int r = source_.SetPosition(record, offset);
    if (r < 0) {
        status = r;
        return kNothing;
    }
    r = ParsePictureHeader();
    if (r < 0) return r;
    if (r != kOk) return kStepFailed;
    ApplySecondFieldRule(secondFieldRule);
    return kOk;
}

// Rewinds to the first record and reads forward to the first picture, taken as a first field with
// coded position 1.
int MpegInputStream::PositionOnFirstPicture() {
    source_.SetStatus(kOk);
    PesPacketRecord first;
    int r = source_.FirstRecord(&first);
    if (r != kOk) {
        status = r;
        return kNothing;
    }
    if (source_.SetPosition(first, 0) < 0) {
        status = kBadPosition;
        return kNothing;
    }
    r = ReadToNextPicture(0, TRUE, 1);
    // A stream that starts without a GOP header is numbered from time code zero. Setting gop_known
    // spares PictureNumber a backward search that would end at the start of the stream with the
    // same answer.
    if (r == kOk && !gopMetLast_) {
        timeCode = MpegTimeCode{};
        headers.gop_known = 1;
    }
    return r;
}

// Moves forward to the next picture header and parses the sequence and GOP headers on the way.
// Returns kOk behind the new header, kNothing after going back to the old picture, or a negative
// code on errors, in which case the old position may not be restored and callers that need it must
// restore it.
int MpegInputStream::ReadToNextPicture(int secondFieldRule, BOOL forgetGop, LONG codedPosition) {
    // Headers met during the search overwrite this state, so it is copied before the first start
    // code is read.
    const MpegPicturePosition saved = current;
    const MpegTimeCode savedTimeCode = timeCode;
    const BYTE gopWasKnown = headers.gop_known;
    BOOL gopMet = FALSE;
    gopMetLast_ = FALSE;
    for (;;) {
        source_.NextStartCode();
        if (source_.Status() != kOk) break;
        DWORD code = source_.Get32();
        if (source_.Status() != kOk) break;
        int r = kOk;
        if (code == kPictureCode) {
            r = ParsePictureHeader();
            if (r == kOk) {
                // Coded positions count within a GOP, so the first picture behind a GOP header
                // starts again at 1 and its time code is known. The caller's rule and position
                // apply only if no GOP header was passed.
                if (gopMet) {
                    current.secondField = 0;
                    current.codedPosition = 1;
                    headers.gop_known = 1;
                } else {
                    ApplySecondFieldRule(secondFieldRule);
                    if (forgetGop) headers.gop_known = 0;
                    current.codedPosition = codedPosition;
                }
                // Set only on success, so that NextPicture and PositionOnFirstPicture can tell
                // whether the position was restarted.
                gopMetLast_ = gopMet;
                return kOk;
            }
        } else if (code == kSequenceHeaderCode) {
            r = ParseSequenceHeader();
        } else if (code == kGopCode) {
            r = ParseGopHeader();
            gopMet = TRUE;
        } else if (code == kSequenceEndCode) {
            // This leaves the search loop, so a sequence end code counts as no further picture,
            // just like the end of the data.
            break;
        }
        if (r < 0) {
            status = r == kUnsupported ? kUnsupported : status;
            return r;
        }
        if (r != kOk) break;
    }
    if (source_.Status() < 0) {
        status = source_.Status();
        return status;
    }
    // No picture: back to where the search started.
    if (saved.record.headerLength >= 0) {
        if (RestorePosition(saved.record, saved.offset, -1) != kOk) return kStepFailed;
    }
    // Rule -1 left the field flag as the search had it, so flag and coded position are copied back
    // here, after the header has been parsed again.
    current.codedPosition = saved.codedPosition;
    current.secondField = saved.secondField;
    // A GOP header passed during the search may have replaced the time code; the old picture still
    // needs its own.
    if (gopWasKnown) {
        timeCode = savedTimeCode;
        headers.gop_known = 1;
    }
    return kNothing;
}

// The backward counterpart of ReadToNextPicture. PreviousStartCode leaves the reader on the code,
// so the code is peeked at first and consumed only when it belongs to a picture, whose header
// parse must begin behind it. Sequence and GOP headers are not parsed.
int MpegInputStream::ReadToPreviousPicture(int secondFieldRule, BOOL forgetGop, LONG codedPosition) {
    const MpegPicturePosition saved = current;
    BOOL gopCrossed = FALSE;
    for (;;) {
        source_.PreviousStartCode();
        if (source_.Status() != kOk) break;
        DWORD code = source_.Peek32();
        if (source_.Status() != kOk) break;
        if (code == kPictureCode) {
            source_.Get32();
            int r = ParsePictureHeader();
            if (r < 0) return status = r;
            if (r != kOk) break;
            if (headers.picture_structure == kFramePicture) {
                current.secondField = 0;
            } else if (gopCrossed) {
                // The last field before a GOP header completes its frame, so it is a second field
                // whatever rule the caller gave.
                current.secondField = 1;
            } else {
                ApplySecondFieldRule(secondFieldRule);
            }
            // The time code in hand may belong to a later GOP; clearing the flag makes
            // PictureNumber look for the right one.
            if (forgetGop) headers.gop_known = 0;
            current.codedPosition = codedPosition;
            return kOk;
        }
        if (code == kGopCode) gopCrossed = TRUE;
    }
    if (source_.Status() < 0) return status = source_.Status();
    if (saved.record.headerLength >= 0 && RestorePosition(saved.record, saved.offset, -1) != kOk) return kStepFailed;
    current = saved;
    return kNothing;
}

// Places the reader at the end of the last payload and searches backwards from there. In a program
// stream the last video packet must be found first; otherwise the first record's payload end
// serves.
int MpegInputStream::SeekToLastPicture() {
    PesPacketRecord last;
    if (programStream_) {
        source_.FindPacketBackward(fileSize_, &last);
        // A negative headerLength carries the error code of the failed packet search.
        if (last.headerLength < 0) {
            status = last.headerLength;
            return kNothing;
        }
    } else if (source_.FirstRecord(&last) != kOk) {
        status = kBadPosition;
        return kNothing;
    }
    source_.SetStatus(kOk);
    if (source_.SetPosition(last, last.payloadLength) < 0) {
        status = kBadPosition;
        return kNothing;
    }
    // Rule 1 because a field at the very end is taken as the second of its frame. The coded
    // position passed is a placeholder: the GOP is forgotten, so PictureNumber counts it afresh.
    return ReadToPreviousPicture(1, TRUE, current.codedPosition);
}

// The display number is the temporal reference, freed from its wrap at 1024, plus the number of
// the GOP's first picture. It may move the reader for a while to find the GOP, but a successful
// search puts it back.
int MpegInputStream::PictureNumber(LONG* number) {
    if (!headers.gop_known) {
        int r = FindGopBackward();
        if (r != kOk) {
            *number = -1;
            return r;
        }
    }
    LONG c = current.codedPosition;
    // The coded position tells which block of 1024 the temporal reference belongs to, as the two
    // stay close. Position 1022 with reference 1 gives 1, which is 1021 too low, so it becomes
    // 1025; position 1026 with reference 1022 gives 2046 and is lowered to 1022.
    LONG t = headers.temporal_reference + (c & ~1023L);
    if (t - c > 512) t -= 1024;
    if (t - c < -512) t += 1024;
    *number = t + TimeCodeBase();
    return kOk;
}

// Finds the GOP header before the current picture by scanning back over the
// picture headers between them, counting frames for the coded position (fields
// of one frame share their temporal reference). The scan reads every byte in
// between rather than jumping by a size estimate, so no short picture can be
// skipped.
int MpegInputStream::FindGopBackward() {
    if (headers.low_delay) {
        status = kUnsupported;
        return kNothing;
    }
    // The scan moves the reader, which may stand in the middle of a byte, so the bit offset is
    // saved along with the position and set again after it.
    PesPacketRecord savedRecord;
    LONGLONG savedOffset = source_.GetPosition(&savedRecord);
    int savedBits = source_.BitOffset();
    auto restore = [&]() -> int {
        source_.SetStatus(kOk);
        if (source_.SetPosition(savedRecord, savedOffset) < 0) {
            status = kBadPosition;
            return kStepFailed;
        }
        source_.SetBitOffset(savedBits);
        return kOk;
    };

    // Back onto the current picture's own start code first.
    BOOL onOwnPicture = FALSE;
    // The reader stands behind the picture's start code, so a backward search would meet that code
    // first. Starting on it lets the search begin with the picture before. If this fails, the
    // picture's own code is met once but not counted, since its temporal reference is the same.
    if (current.record.headerLength >= 0) {
        source_.SetStatus(kOk);
        if (source_.SetPosition(current.record, current.offset) >= 0 && source_.SkipBackward(4) == kOk) {
            onOwnPicture = source_.Peek32() == kPictureCode;
        }
    }
    if (!onOwnPicture) {
        int r = restore();
        if (r != kOk) return r;
    }
    // The current picture counts as 1. If it has reference 2 and the scan meets fields with 2, 0,
    // 0 and then the GOP header, the result is 2.
    LONG count = 1;
    LONG lastTemporal = headers.temporal_reference;
    for (;;) {
        source_.PreviousStartCode();
        if (source_.Status() < 0) {
            int rs = source_.Status();
            status = kReadError;
            return rs;
        }
        if (source_.Status() != kOk) {
            // The start of the stream: its pictures count from a zero time code.
            if (restore() != kOk) return kStepFailed;
            timeCode = MpegTimeCode{};
            current.codedPosition = count;
            headers.gop_known = 1;
            return kOk;
        }
        DWORD code = source_.Peek32();
        if (code == kPictureCode) {
            // The ten bits behind the start code are the temporal reference. They are peeked at
            // rather than parsed, so headers go on describing the current picture, and
            // SkipBackward returns to the code so that the next search goes further back.
            source_.Get32();
            LONG t = static_cast<LONG>(source_.PeekBits(10));
            source_.SkipBackward(4);
            if (t != lastTemporal) {
                ++count;
                lastTemporal = t;
            }
        } else if (code == kGopCode) {
            source_.Get32();
            int r = ParseGopHeader();
            if (r != kOk) {
                headers.gop_known = 0;
                if (restore() != kOk) return kStepFailed;
                return source_.Status();
            }
            // The reader goes back to the picture, while the time code just parsed stays: that is
            // what PictureNumber needs.
            if (restore() != kOk) return kStepFailed;
            current.codedPosition = count;
            headers.gop_known = 1;
            return kOk;
        }
    }
}

// Finds the last picture's number and from it the average picture size, then returns to the
// picture it started on. SeekToPicture calls it when the average is still 0.
int MpegInputStream::CountPictures() {
    if (file_ == nullptr) {
        status = kBadState;
        return kNothing;
    }
    if (fseeko(file_, 0, SEEK_END) != 0 || (fileSize_ = ftello(file_)) < 0) {
        status = kFileError;
        return kNothing;
    }
    // The whole header record is kept: the searches parse other pictures' and
    // sequences' headers on the way.
    const MpegStreamHeaders savedHeaders = headers;
    const MpegPicturePosition saved = current;
    const MpegTimeCode savedTimeCode = timeCode;
    const double savedRate = frameRate;
    const BYTE savedMpeg2 = mpeg2;
    // The position comes first because it parses a header into headers and current; the saved
    // copies then overwrite whatever that parse and the searches changed. Before any picture has
    // been read there is no position to restore.
    auto restore = [&]() -> int {
        int r = kOk;
        if (saved.record.headerLength >= 0) r = RestorePosition(saved.record, saved.offset, saved.secondField);
        headers = savedHeaders;
        current = saved;
        timeCode = savedTimeCode;
        frameRate = savedRate;
        mpeg2 = savedMpeg2;
        return r == kOk ? kOk : kStepFailed;
    };
    int r = SeekToLastPicture();
    LONG number = -1;
    if (r == kOk) r = PictureNumber(&number);
    if (r != kOk) {
        int rr = restore();
        return rr != kOk ? rr : r;
    }
    // Coded order is not display order: a B picture at the end is shown before the reference
    // picture coded ahead of it. With P 5, B 3, B 4 the last coded number is 4, but the last shown
    // is 5.
    LONG last = number + (headers.picture_coding_type == kPictureB ? 1 : 0);
    if (last < firstPictureNumber) {
        lastPictureNumber = -1;
        // Restoring may write status, so the error is stored after it.
        int rr = restore();
        status = kBadData;
        return rr != kOk ? rr : kNothing;
    }
    lastPictureNumber = last;
    // The check above guarantees at least one picture, so the division is defined; the wide type
    // keeps the subtraction from overflowing. Pictures 0 to 99 in 3,000,000 bytes average 30,000.
    LONGLONG pictures = static_cast<LONGLONG>(last) - firstPictureNumber + 1;
    LONGLONG average = fileSize_ / pictures;
    averagePictureBytes = average > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<DWORD>(average);
    return restore();
}

int MpegInputStream::FindGop() {
    // An earlier end-of-stream status would otherwise stay with the source when the search begins.
    source_.SetStatus(kOk);
    return FindGopBackward();
}

// Puts the reader behind the current picture's header again, for instance to decode it a second
// time. The coded position is kept.
int MpegInputStream::RereadCurrentPicture() {
    if (current.record.headerLength < 0) return kBadState;
    source_.SetStatus(kOk);
    if (source_.SetPosition(current.record, current.offset) < 0) {
        status = kBadPosition;
        return kStepFailed;
    }
    int r = ParsePictureHeader();
    if (r == kOk && headers.picture_structure == kFramePicture) current.secondField = 0;
    return r;
}

// Moves one coded picture forward, a field counting as one picture, and keeps the field flag and
// coded position in step.
int MpegInputStream::NextPicture() {
    const BYTE previousStructure = headers.picture_structure;
    const BYTE previousSecond = current.secondField;
    const LONG previousCoded = current.codedPosition;
    source_.SetStatus(kOk);
    // Rule -1 and the old position are passed so that nothing is decided yet: whether the new
    // picture is a second field depends on both the old and the new structure, known only after
    // the parse.
    int r = ReadToNextPicture(-1, FALSE, previousCoded);
    if (r != kOk || gopMetLast_) return r;
    if (headers.picture_structure == kFramePicture || previousStructure == kFramePicture) {
        current.codedPosition = previousCoded + 1;
        current.secondField = 0;
    } else {
        // Fields alternate and both share one coded position: a first field at 7 is followed by
        // the second at 7, then by a first field at 8.
        current.secondField = previousSecond ? 0 : 1;
        current.codedPosition = previousCoded + (previousSecond ? 1 : 0);
    }
    return kOk;
}

// Stops on frame pictures and first fields, so second fields are passed over.
int MpegInputStream::NextFrame() {
    do {
        int r = NextPicture();
        if (r != kOk) return r;
    } while (current.secondField);
    return kOk;
}

// The reverse of NextPicture. If no earlier picture can be parsed, the position, current and the
// GOP flag are put back.
int MpegInputStream::StepBack() {
    if (current.record.headerLength < 0) return kBadState;
    const MpegPicturePosition saved = current;
    const BYTE gopWasKnown = headers.gop_known;
    source_.SetStatus(kOk);
    if (source_.SetPosition(current.record, current.offset) < 0) {
        status = kBadPosition;
        return kStepFailed;
    }
    source_.PreviousStartCode();  // the current picture's own start code
    BOOL gopCrossed = FALSE;
    for (;;) {
        source_.PreviousStartCode();
        if (source_.Status() != kOk) break;
        DWORD code = source_.Peek32();
        if (code == kPictureCode) {
            source_.Get32();
            int r = ParsePictureHeader();
            if (r != kOk) break;
            // The time code belongs to the GOP just left, and so does the coded position worked
            // out below; PictureNumber finds both again when the flag is clear.
            if (gopCrossed) headers.gop_known = 0;
            if (headers.picture_structure == kFramePicture) {
                current.secondField = 0;
                current.codedPosition = saved.codedPosition - 1;
            } else {
                // From a second field the step leads to the first field of the same frame and
                // keeps the position; from a first field at 8 it leads to the second field at 7.
                current.secondField = gopCrossed ? 1 : (saved.secondField ? 0 : 1);
                current.codedPosition = saved.codedPosition - (current.secondField ? 1 : 0);
            }
            return kOk;
        }
        if (code == kGopCode) gopCrossed = TRUE;
    }
    // Read before RestorePosition, which sets the source status back to kOk.
    int rs = source_.Status();
    if (RestorePosition(saved.record, saved.offset, -1) != kOk) {
        status = kBadPosition;
        return kStepFailed;
    }
    current = saved;
    headers.gop_known = gopWasKnown;
    return rs < 0 ? rs : kNothing;
}

int MpegInputStream::PreviousPicture() { return StepBack(); }

// Up to three steps: from a second field to its own first field, then to the picture before, and
// on to that frame's first field if it landed on a second one.
int MpegInputStream::PreviousFrame() {
    const MpegPicturePosition saved = current;
    int r = kOk;
    if (current.secondField) r = StepBack();  // onto this frame's first field
    if (r == kOk) r = StepBack();
    if (r == kOk && current.secondField) r = StepBack();
    if (r != kOk) {
        // Some steps may have succeeded before one failed, so the original picture is restored as
        // a whole.
        if (RestorePosition(saved.record, saved.offset, -1) == kOk) current = saved;
        status = kBadData;
        return r < 0 ? r : kNothing;
    }
    return kOk;
}

// Picture k counted from the first picture. The stream is walked forwards
// from its first picture: stepping back and forth by picture numbers could
// circle forever around a target that lies between coded pictures.
int MpegInputStream::SeekToPicture(LONG number) {
    if (headers.low_delay) {
        status = kUnsupported;
        return kNothing;
    }
    if (averagePictureBytes == 0) {
        int r = CountPictures();
        if (r != kOk) return r;
    }
    // Callers count from 0, while the stream's numbers start at the first time code: picture 10 of
    // a stream starting at 107892 is 107902.
    LONG target = number + firstPictureNumber;
    if (number < 0 || target > lastPictureNumber) {
        status = kBadState;
        return kNothing;
    }
    const MpegPicturePosition saved = current;
    const MpegStreamHeaders savedHeaders = headers;
    // Restoring writes status and headers, so the saved headers and the error code are stored
    // after it.
    auto fail = [&](int code) {
        if (saved.record.headerLength >= 0) RestorePosition(saved.record, saved.offset, saved.secondField);
        headers = savedHeaders;
        current = saved;
        status = code;
        return kNothing;
    };
    if (PositionOnFirstPicture() != kOk) return fail(kStepFailed);
    LONG steps = 0;
    // Bounds the walk if no picture carries the target number: numbers 0 to 99 allow 202 steps.
    const LONG maxSteps = 2 * (lastPictureNumber - firstPictureNumber + 2);
    for (;;) {
        LONG n = -1;
        if (PictureNumber(&n) != kOk) return fail(kBadData);
        // Tests for equality, not for having passed the target, because coded order jumps: in I 0,
        // P 3, B 1, B 2 the number 3 comes up before 1.
        if (n == target) return kOk;
        if (++steps > maxSteps) return fail(kBadData);
        int r = NextFrame();
        if (r != kOk) return fail(kPastEnd);
    }
}

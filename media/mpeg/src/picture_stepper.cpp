// Walks a whole stream picture by picture.
#include "mpeg/picture_stepper.h"

#include <utility>

#include "mpeg/video_decoder.h"

using namespace mpeg_status;

// Decodes a stream picture by picture and hands finished frames to a callback in display order. B
// pictures go out once complete, while a reference frame waits in backwardFrame until the next one
// swaps it into forwardFrame. Decoding order I, P, B thus comes out as I, B, P, the last from the
// flush in DecodeAll.
int MpegPictureStepper::DecodeCurrent() {
    MpegInputStream& stream = *decoder_.baseStream;
    MpegPictureDecoder& pd = decoder_.pictureDecoder;
    const BYTE type = stream.headers.picture_coding_type;
    const bool reference = type != kPictureB;
    // Done once per frame: a swap at the second field would exchange the references halfway
    // through it.
    if (reference && !stream.current.secondField) std::swap(pd.forwardFrame, pd.backwardFrame);
    int r = pd.DecodePicture();
    const bool complete = stream.headers.picture_structure == kFramePicture || stream.current.secondField;
    if (complete && sink_) {
        if (!reference) {
            sink_(pd.auxiliaryFrame);
            ++emitted_;
        } else {
            if (haveReference_) {
                sink_(pd.forwardFrame);
                ++emitted_;
            }
            haveReference_ = true;
        }
    }
    return r;
}

int MpegPictureStepper::Advance() { return decoder_.baseStream->NextPicture(); }

int MpegPictureStepper::DecodeAll(const std::function<void(const MpegPlanes&)>& frame) {
    sink_ = frame;
    haveReference_ = false;
    emitted_ = 0;
    for (;;) {
        if (DecodeCurrent() < 0) break;
        if (Advance() != kOk) break;
    }
    // Reached after a decoding error too, so the held reference still goes out.
    if (haveReference_) {
        sink_(decoder_.pictureDecoder.backwardFrame);
        ++emitted_;
    }
    sink_ = nullptr;
    return emitted_;
}

#pragma once
// Walks a whole stream picture by picture, exchanging the reference frames
// after each I or P picture and handing out the frames in display order.
// The decoder itself decodes only the picture its stream stands at; tests and
// benchmarks use this to reach every P and B picture.
#include <functional>

#include "mpeg/picture_decoder.h"

class MpegVideoDecoder;

class MpegPictureStepper {
public:
    explicit MpegPictureStepper(MpegVideoDecoder& decoder) : decoder_(decoder) {}

    // Decodes the picture the stream stands at. Returns DecodePicture's result.
    int DecodeCurrent();
    // Moves the stream to the next picture: 1, or 0 at the end.
    int Advance();
    // Decodes from the current picture to the end; `frame` gets each whole
    // frame in display order. Returns the number of frames handed out.
    int DecodeAll(const std::function<void(const MpegPlanes&)>& frame);

private:
    MpegVideoDecoder& decoder_;
    std::function<void(const MpegPlanes&)> sink_;
    bool haveReference_ = false;
    int emitted_ = 0;
};

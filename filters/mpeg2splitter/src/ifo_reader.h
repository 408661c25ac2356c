#pragma once
// CIfoReader: the audio and subpicture streams and the colour palette of one program
// chain of a DVD title set, read from its IFO file.
#include "mpeg2splitter/mpeg2splitter.h"

namespace mpeg2splitter {

class CIfoReader {
public:
    // Reads chain `title` (chain 0 when out of range) of the IFO at `path` into the
    // block. False, with a message on the standard error stream and the block as it
    // was, when the file cannot be read as an IFO.
    static bool Read(const char* path, int title, StreamInfoBlock* block);
};

// The block as the filter starts with it: empty, with the default palette.
void InitStreamInfo(StreamInfoBlock* block);

}  // namespace mpeg2splitter

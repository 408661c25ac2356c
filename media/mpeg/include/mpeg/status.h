#pragma once
// Status and error codes shared by every object of the MPEG video decoder.

namespace mpeg_status {
constexpr int kOk = 1;           // success
constexpr int kNothing = 0;      // end of data; nothing found where something was expected
constexpr int kStepFailed = -2;  // a skip, search, re-read or slice failed
constexpr int kBadState = -3;    // wrong state or argument
constexpr int kFileError = -4;   // file could not be opened, positioned or measured
constexpr int kNoMemory = -5;
constexpr int kBadData = -6;
constexpr int kBadPosition = -7;  // the reader could not be set to a remembered position
constexpr int kReadError = -8;    // read error, or data ended inside a header or picture
constexpr int kUnsupported = -9;
constexpr int kPastEnd = -10;  // a seek ran past the last picture
constexpr int kLayerMismatch = -22;
constexpr int kSkipPending = -126;
constexpr int kNotOpen = -127;
}  // namespace mpeg_status

#pragma once
// The names of the two-letter language codes of DVD audio and subpicture streams.
#include "win32/types.h"

namespace mpeg2splitter {

// "Not Specified" for two blanks, "???" for two zero bytes, "" for a code not known.
const char* LanguageName(const BYTE code[2]);

}  // namespace mpeg2splitter

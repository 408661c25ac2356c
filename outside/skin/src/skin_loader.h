#pragma once
// The skin loader: reads a strip image and its table of named cells from a
// module's resources and hands out a skin object over them.
#include <string>
#include <vector>

#include "com/com.h"
#include "user/user.h"
#include "win32/windows.h"

namespace skin {

struct SkinCell {
    std::string name;
    RECT rect;
};

// Parses the cell table: one cell a line, "name left top width height" (blanks
// between), '#' starting a comment. FALSE on a malformed line or an empty table.
bool ParseSkinCellTable(const std::string& text, std::vector<SkinCell>* cells);

HRESULT CreateSkinLoader(REFIID riid, void** ppv);

}  // namespace skin

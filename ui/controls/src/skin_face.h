#pragma once
// The face name of the skin's text: string 64 of the resources, "Arial" when empty.
#include "mfc/afx.h"

namespace ui_controls {
CString SkinFaceName();
}

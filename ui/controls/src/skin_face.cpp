#include "skin_face.h"

namespace ui_controls {

CString SkinFaceName() {
    CString face;
    if (!face.LoadString(64) || face.IsEmpty()) face = "Arial";
    return face;
}

}  // namespace ui_controls

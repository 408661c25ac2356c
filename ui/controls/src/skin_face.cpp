// The face name of the skin's text: string 64 of the resources, "Arial" when empty.
#include "skin_face.h"

namespace ui_controls {

CString SkinFaceName() {
    CString face;
    if (!face.LoadString(64) || face.IsEmpty()) face = "Arial";
    return face;
}

}  // namespace ui_controls

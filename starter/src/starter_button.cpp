// CStarterButton: the caption font taken from the parent window.
#include "starter/starter_button.h"

#include <cstdlib>
#include <cstring>

int CStarterButton::CaptionHeight() {
    CString text;
    text.LoadString(IDS_CAPTION_HEIGHT);
    const int height = std::atoi(text);
    // atoi gives 0 for text that does not start with a number, so "abc", "0" and "-5" all end as
    // 20, while "24" gives 24.
    return text.IsEmpty() || height <= 0 ? 20 : height;
}

void CStarterButton::PreSubclassWindow() {
    LOGFONT face{};
    CWnd* parent = GetParent();
    CFont* font = parent ? parent->GetFont() : nullptr;
    // Only the face name is taken from the parent's font; the height and weight are set below.
    if (!font || !font->GetLogFont(&face)) std::strcpy(face.lfFaceName, "Arial");
    SetCaptionFont(face.lfFaceName, CaptionHeight(), FW_HEAVY);
    CSkinButton::PreSubclassWindow();
}

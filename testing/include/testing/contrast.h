#pragma once
// Whether what a window draws can be read: the contrast of two colours as the eye sees it,
// and how far a skinned button's caption stands out from the face it is drawn on.
// Header-only: the test links the window layer and the skinned controls itself.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "testing/window_support.h"
#include "ui/skin_button.h"

namespace testing_support {

// The relative luminance of a colour: 0 for black, 1 for white.
inline double Luminance(COLORREF c) {
    auto linear = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(GetRValue(c)) + 0.7152 * linear(GetGValue(c)) + 0.0722 * linear(GetBValue(c));
}

// The contrast ratio of two colours: 1 for two of one luminance, 21 for black on white.
// Large bold text reads from 3 on, body text from 4.5.
inline double ContrastRatio(COLORREF a, COLORREF b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// How far the caption of `button` stands out from its face in the look it shows now. The
// button is grabbed with its caption and without; where the two differ lies the caption,
// and each such pixel is set against the face under it. The result is the contrast that
// the caption's cores reach: a fifth of its pixels, the rest being edges that blend into
// the face; 1 when no caption is drawn.
inline double CaptionContrast(CSkinButton& button) {
    auto grab = [&](BOOL caption) {
        button.SetShowCaption(caption);
        button.Invalidate();
        Pump();
        Grab g(button.m_hWnd);
        std::vector<COLORREF> px;
        for (int y = 0; y < g.Height(); ++y)
            for (int x = 0; x < g.Width(); ++x) px.push_back(g.At(x, y));
        return px;
    };
    const std::vector<COLORREF> face = grab(FALSE), drawn = grab(TRUE);
    std::vector<double> contrasts;
    for (size_t i = 0; i < face.size() && i < drawn.size(); ++i) {
        const COLORREF a = face[i], b = drawn[i];
        const int d = std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
                      std::abs(GetBValue(a) - GetBValue(b));
        if (d > 24) contrasts.push_back(ContrastRatio(a, b));
    }
    if (contrasts.empty()) return 1.0;
    std::sort(contrasts.begin(), contrasts.end());
    return contrasts[contrasts.size() * 4 / 5];
}

// The looks of a skinned button whose caption a person must read, and a way to show each.
enum class ButtonLook { Normal, Lit, Pressed, Disabled };
inline const char* LookName(ButtonLook look) {
    switch (look) {
        case ButtonLook::Normal:
            return "normal";
        case ButtonLook::Lit:
            return "lit";
        case ButtonLook::Pressed:
            return "pressed";
        case ButtonLook::Disabled:
            return "disabled";
    }
    return "?";
}
// Shows `look` on `button` and answers the caption's contrast in it; the button is then
// shown in its normal look, enabled or not as it was.
inline double CaptionContrastIn(CSkinButton& button, ButtonLook look) {
    const BOOL wasEnabled = button.IsWindowEnabled();
    button.EnableWindow(look != ButtonLook::Disabled);
    button.SetState(look == ButtonLook::Lit ? 1 : look == ButtonLook::Pressed ? 2 : 0);
    const double contrast = CaptionContrast(button);
    button.SetState(0);
    button.EnableWindow(wasEnabled);
    button.Invalidate();
    Pump();
    return contrast;
}

}  // namespace testing_support

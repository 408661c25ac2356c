#pragma once
// The skin the host stand-in serves: section "TransPage" with its elements, their
// places and texts, and the pictures named inside element scopes.
#include <string_view>

#include "win32/types.h"

namespace skin {

enum class ElementKind {
    Button,      // an attached button painted from the button strip in its state
    Slider,      // an attached slider painted as a track with a thumb
    Window,      // an attached window the skin leaves as it is
    Background,  // drawn by DrawElement: a flat colour
    Text,        // a text placed on a background element
    Panel,       // the parameter panel: a size only
};

struct Element {
    const char16_t* name;
    ElementKind kind;
    RECT rect;               // texts and the panel: where, in the parent's client area
    const char16_t* parent;  // texts: the background element they are drawn with
    const char* label;       // a fixed caption drawn before a text, or a button's own
};

struct Picture {
    const char16_t* scope;  // the element whose scope holds it
    const char16_t* name;
    UINT resource;  // BITMAP resource of the stand-in module
};

// Resource ids of the stand-in's pictures.
constexpr UINT kButtonStrip = 100;
constexpr UINT kIconFirst = 110;
constexpr UINT kIconSecond = 111;
constexpr UINT kPreviewFirst = 120;
constexpr UINT kPreviewSecond = 121;
// The strip's cells, each kButtonCell wide: normal, shape, hover, pressed, disabled.
constexpr int kButtonCell = 24;

constexpr const char16_t* kSection = u"TransPage";

const Element* FindElement(std::u16string_view name);
const Picture* FindPicture(std::u16string_view scope, std::u16string_view name);
// The texts of a background element, in order.
template <class Fn>
void ForEachText(std::u16string_view parent, Fn fn);

extern const Element kElements[];
extern const size_t kElementCount;

template <class Fn>
void ForEachText(std::u16string_view parent, Fn fn) {
    for (size_t i = 0; i < kElementCount; ++i)
        if (kElements[i].kind == ElementKind::Text && kElements[i].parent && parent == kElements[i].parent)
            fn(kElements[i]);
}

COLORREF BackgroundColor(std::u16string_view element);

}  // namespace skin

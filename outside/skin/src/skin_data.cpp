/*
 * Holds the skin as constant tables and answers lookups in them. An element is found by its name
 * alone, a picture by the element scope it sits in plus its name. Text rows name the background
 * element they are drawn with, which ties them to it when that background is painted. The lookups
 * return pointers into the tables, so the results stay valid and nobody frees them.
 */
#include "skin_data.h"

namespace skin {

namespace {

// A picture's name counts within its scope: "1" is found in "TransPreview" but not in "TransList".
constexpr Picture kPictures[] = {
    {u"TransList", u"TRANS1", kIconFirst},
    {u"TransList", u"TRANS2", kIconSecond},
    {u"TransPreview", u"1", kPreviewFirst},
    {u"TransPreview", u"2", kPreviewSecond},
};

}  // namespace

// Rectangles are left, top, right, bottom, so "TransName" is 200 wide and 20 high. Rows with an
// empty rectangle have no place of their own here. A label ends in a blank because the value is
// appended straight to it. Texts are drawn in the order of their rows.
const Element kElements[] = {
    // The page.
    {u"TransContent", ElementKind::Background, {}, nullptr, nullptr},
    {u"TransList", ElementKind::Window, {}, nullptr, nullptr},
    {u"3DTrans", ElementKind::Button, {}, nullptr, nullptr},
    {u"WipeTrans", ElementKind::Button, {}, nullptr, nullptr},
    {u"FXTrans", ElementKind::Button, {}, nullptr, nullptr},
    {u"SlideTrans", ElementKind::Button, {}, nullptr, nullptr},
    {u"StretchTrans", ElementKind::Button, {}, nullptr, nullptr},
    {u"TransListIcon", ElementKind::Button, {}, nullptr, nullptr},
    {u"TransListSimple", ElementKind::Button, {}, nullptr, nullptr},
    {u"TransListReport", ElementKind::Button, {}, nullptr, nullptr},
    // The parameter panel.
    {u"TransPropPanel", ElementKind::Panel, {0, 0, 470, 150}, nullptr, nullptr},
    {u"TransPropClient", ElementKind::Background, {}, nullptr, nullptr},
    {u"TransPreview", ElementKind::Window, {}, nullptr, nullptr},
    {u"TransColor", ElementKind::Window, {}, nullptr, nullptr},
    {u"TransHorzSpin", ElementKind::Window, {}, nullptr, nullptr},
    {u"TransVertSpin", ElementKind::Window, {}, nullptr, nullptr},
    {u"TransTimeSlider", ElementKind::Slider, {}, nullptr, nullptr},
    {u"TransDirRT", ElementKind::Button, {}, nullptr, nullptr},
    {u"TransDirRB", ElementKind::Button, {}, nullptr, nullptr},
    {u"TransDirLT", ElementKind::Button, {}, nullptr, nullptr},
    {u"TransDirLB", ElementKind::Button, {}, nullptr, nullptr},
    {u"TransDirT", ElementKind::Button, {}, nullptr, nullptr},
    {u"TransDirL", ElementKind::Button, {}, nullptr, nullptr},
    {u"TransDirB", ElementKind::Button, {}, nullptr, nullptr},
    {u"TransDirC", ElementKind::Button, {}, nullptr, nullptr},
    {u"TransDirR", ElementKind::Button, {}, nullptr, nullptr},
    {u"TransReverse", ElementKind::Button, {}, nullptr, nullptr},
    {u"TransApply", ElementKind::Button, {}, nullptr, nullptr},
    {u"TransPropClose", ElementKind::Button, {}, nullptr, nullptr},
    {u"TransTimeInc", ElementKind::Button, {}, nullptr, nullptr},
    {u"TransTimeDec", ElementKind::Button, {}, nullptr, nullptr},
    {u"TransName", ElementKind::Text, {262, 34, 462, 54}, u"TransPropClient", nullptr},
    {u"TransHorzValue", ElementKind::Text, {262, 58, 374, 78}, u"TransPropClient", "Horizontal "},
    {u"TransVertValue", ElementKind::Text, {262, 82, 374, 102}, u"TransPropClient", "Vertical "},
    {u"TransTimeValue", ElementKind::Text, {290, 125, 434, 143}, u"TransPropClient", nullptr},
};
// Has to stand beside the table: the header declares the array without a size, so other sources
// can't work out the count themselves.
const size_t kElementCount = sizeof(kElements) / sizeof(kElements[0]);

// The comparison is exact, case included. An unknown name gives null, which callers must check.
const Element* FindElement(std::u16string_view name) {
    for (const Element& e : kElements)
        if (name == e.name) return &e;
    return nullptr;
}

const Picture* FindPicture(std::u16string_view scope, std::u16string_view name) {
    for (const Picture& p : kPictures)
        if (scope == p.scope && name == p.name) return &p;
    return nullptr;
}

// Any name other than "TransPropClient", even an unknown one, gets the second colour.
COLORREF BackgroundColor(std::u16string_view element) {
    return element == u"TransPropClient" ? RGB(222, 228, 238) : RGB(238, 241, 246);
}

}  // namespace skin

#pragma once
// Rendering one frame of a family effect on test pictures.
#include <optional>

#include "renders_families.h"
#include "test_pictures.h"
#include "transitions/trans_catalogue.h"

namespace transitions_test {

// The catalogue's starting fields of an entry, with some replaced.
struct Fields {
    std::optional<LONG> direction = {}, invert = {}, horz = {}, vert = {};
    std::optional<COLORREF> bgcolor = {};
};

inline TransSettings SettingsOf(int index, const Fields& x = {}) {
    const TransCatalogueEntry& e = g_transCatalogue[index];
    TransSettings s;
    s.direction = x.direction.value_or(e.direction);
    s.invert = x.invert.value_or(e.invert);
    s.horzlines = x.horz.value_or(e.horzlines);
    s.vertlines = x.vert.value_or(e.vertlines);
    s.bgcolor = x.bgcolor.value_or(e.bgcolor);
    return s;
}

inline Bytes RenderWith(int index, int W, int H, const Bytes& from, const Bytes& to, const TransSettings& s, double p) {
    Bytes dest(from.size(), transitions_test::kFill);
    transitions::Frame f;
    f.w = W;
    f.h = H;
    f.from = from.data();
    f.to = to.data();
    f.dest = dest.data();
    transitions::FamilyRenderForIndex(index)(f, s, p);
    return dest;
}

// On the origin-coded pictures.
inline Bytes RenderCoded(int index, int W, int H, double p, const Fields& x = {}) {
    return RenderWith(index, W, H, transitions_test::Coded(W, H, transitions_test::kFrom),
                      transitions_test::Coded(W, H, transitions_test::kTo), SettingsOf(index, x), p);
}

// A picture of one colour (blue, green, red bytes).
inline Bytes Flat(int W, int H, BYTE b, BYTE g, BYTE r) {
    Bytes v(static_cast<size_t>(W) * H * 3);
    for (size_t i = 0; i < v.size(); i += 3) {
        v[i] = b;
        v[i + 1] = g;
        v[i + 2] = r;
    }
    return v;
}

}  // namespace transitions_test

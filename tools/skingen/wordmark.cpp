// The product's name as a picture: each letter a few round-ended strokes in a 100-unit capital.
#include "wordmark.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "shapes.h"

namespace skingen {
namespace {

constexpr double kStroke = 16;  // design units; the capital is 100 high, the small letters 70
constexpr double kGap = 14;     // between the strokes of neighbouring letters
constexpr double kPi = std::numbers::pi;

using Stroke = std::vector<Point>;

// The points of an arc about cx, cy from angle a0 to a1 (radians, y down), `from` first.
Stroke Arc(double cx, double cy, double r, double a0, double a1, Stroke from = {}) {
    const int steps = 24;
    for (int i = 0; i <= steps; ++i) {
        const double a = a0 + (a1 - a0) * i / steps;
        from.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return from;
}
Stroke Then(Stroke s, Point p) {
    s.push_back(p);
    return s;
}

struct Letter {
    double width;  // from the left of the leftmost stroke to the right of the rightmost
    std::vector<Stroke> strokes;
};

// "Lumetra": a capital and six small letters whose tops stand at 30.
std::vector<Letter> Letters() {
    return {
        {66, {{{8, 8}, {8, 100 - 8}, {58, 100 - 8}}}},
        {66, {Arc(33, 67, 25, kPi, 0, {{8, 38}}), {{58, 38}, {58, 92}}}},
        {96,
         {{{8, 38}, {8, 92}},
          Then(Arc(28, 58, 20, kPi, 2 * kPi, {{8, 70}}), {48, 92}),
          Then(Arc(68, 58, 20, kPi, 2 * kPi, {{48, 70}}), {88, 92})}},
        {72, {{{8, 66}, {64, 66}}, Arc(36, 66, 28, 0, -2 * kPi + 0.8)}},
        {56, {Then(Arc(38, 76, 16, kPi, kPi / 2, {{22, 12}}), {48, 92}), {{8, 38}, {44, 38}}}},
        {60, {{{8, 38}, {8, 92}}, Arc(38, 66, 30, kPi, 1.62 * kPi)}},
        {68, {Arc(34, 66, 26, 0, 2 * kPi), {{60, 38}, {60, 92}}}},
    };
}

}  // namespace

double WordmarkWidth(double capHeight) {
    double units = 0;
    for (const Letter& l : Letters()) units += l.width + kGap;
    return (units - kGap) * capHeight / 100;
}

double DrawWordmark(Image& image, double x, double y, double capHeight, Rgb colour) {
    const double scale = capHeight / 100;
    double left = 0;
    for (const Letter& letter : Letters()) {
        Pen pen(image, x + left * scale, y, scale);
        for (const Stroke& s : letter.strokes) pen.Path(s, kStroke, colour);
        left += letter.width + kGap;
    }
    return (left - kGap) * scale;
}

}  // namespace skingen

// Smooth-edged shapes: inside tests sampled four by four per pixel and blended in.
#include "shapes.h"

#include <algorithm>
#include <cmath>

namespace skingen {

// Turns shapes given in design units into blended pixels. The Pen methods describe a shape as a
// bounding box, an inside test and a paint function and hand these to Fill, which alone here reads
// and writes the image; Line and Curve reach it by way of Path. Fill counts the sample points of a
// pixel that lie inside and uses Mix to lay that share of the paint over what is already there, so
// later shapes cover earlier ones. Mix also makes the gradients, and it needs t between 0 and 1
// because it does not clamp.
Rgb Mix(Rgb a, Rgb b, double t) {
    auto ch = [t](uint8_t x, uint8_t y) { return static_cast<uint8_t>(std::lround(x + (y - x) * t)); };
    return {ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b)};
}

namespace {
constexpr int kSamples = 4;

bool InsideRoundRect(double x, double y, double x0, double y0, double x1, double y1, double r) {
    if (x < x0 || x > x1 || y < y0 || y > y1) return false;
    // Limiting r to half the shorter side keeps the bounds of the clamps below in order: a 10 by 4
    // box with r 5 gets r 2.
    r = std::min({r, (x1 - x0) / 2, (y1 - y0) / 2});
    // The nearest point of the box shrunk by r; only near a corner can it be further than r away.
    const double cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

double SegmentDistance(Point p, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y, len = dx * dx + dy * dy;
    // len is the squared length. Clamping t to the ends gives strokes their round caps, and a
    // segment of no length measures from a.
    const double t = len > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len, 0.0, 1.0) : 0.0;
    const double ex = p.x - (a.x + t * dx), ey = p.y - (a.y + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}
}  // namespace

void Pen::Fill(double x0, double y0, double x1, double y1, const std::function<bool(double, double)>& inside,
               const std::function<Rgb(double, double)>& paint) {
    // Clips to the image, so shapes may hang over its edges; px1 and py1 are exclusive.
    const int px0 = std::max(0, static_cast<int>(std::floor(ox_ + x0 * s_)));
    const int py0 = std::max(0, static_cast<int>(std::floor(oy_ + y0 * s_)));
    const int px1 = std::min(image_.Width(), static_cast<int>(std::ceil(ox_ + x1 * s_)) + 1);
    const int py1 = std::min(image_.Height(), static_cast<int>(std::ceil(oy_ + y1 * s_)) + 1);
    for (int py = py0; py < py1; ++py)
        for (int px = px0; px < px1; ++px) {
            int hits = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    // Undoes the origin and scale for samples at 0.125, 0.375, 0.625 and 0.875 of
                    // the pixel.
                    const double x = (px + (sx + 0.5) / kSamples - ox_) / s_;
                    const double y = (py + (sy + 0.5) / kSamples - oy_) / s_;
                    if (inside(x, y)) ++hits;
                }
            if (!hits) continue;
            // Paint is asked once, at the pixel's centre, which can lie just outside the shape;
            // the gradients therefore clamp.
            const double cx = (px + 0.5 - ox_) / s_, cy = (py + 0.5 - oy_) / s_;
            const double cover = static_cast<double>(hits) / (kSamples * kSamples);
            image_.Set(px, py, Mix(image_.Get(px, py), paint(cx, cy), cover));
        }
}

// The right and bottom edges are exclusive, so rectangles that share an edge do not both claim a
// sample on it.
void Pen::Rect(double x0, double y0, double x1, double y1, Rgb c) {
    Fill(
        x0, y0, x1, y1, [=](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1; },
        [c](double, double) { return c; });
}

void Pen::RoundRect(double x0, double y0, double x1, double y1, double r, Rgb top, Rgb bottom) {
    Fill(
        x0, y0, x1, y1, [=](double x, double y) { return InsideRoundRect(x, y, x0, y0, x1, y1, r); },
        [=](double, double y) { return Mix(top, bottom, y1 > y0 ? std::clamp((y - y0) / (y1 - y0), 0.0, 1.0) : 0); });
}

// The outline is a full body that the smaller inner one then covers, so the order matters. Taking
// edge off the radius too keeps the band even round the corners.
void Pen::Panel(double x0, double y0, double x1, double y1, double r, Rgb top, Rgb bottom, Rgb outline, double edge) {
    RoundRect(x0, y0, x1, y1, r, outline);
    const double inner = std::max(0.0, r - edge);
    Fill(
        x0, y0, x1, y1,
        [=](double x, double y) { return InsideRoundRect(x, y, x0 + edge, y0 + edge, x1 - edge, y1 - edge, inner); },
        [=](double, double y) { return Mix(top, bottom, y1 > y0 ? std::clamp((y - y0) / (y1 - y0), 0.0, 1.0) : 0); });
}

void Pen::Ellipse(double cx, double cy, double rx, double ry, Rgb c) {
    Fill(
        cx - rx, cy - ry, cx + rx, cy + ry,
        [=](double x, double y) {
            const double dx = (x - cx) / rx, dy = (y - cy) / ry;
            return dx * dx + dy * dy <= 1.0;
        },
        [c](double, double) { return c; });
}

void Pen::Ring(double cx, double cy, double outer, double inner, Rgb c) {
    Fill(
        cx - outer, cy - outer, cx + outer, cy + outer,
        [=](double x, double y) {
            const double d = std::hypot(x - cx, y - cy);
            return d <= outer && d >= inner;
        },
        [c](double, double) { return c; });
}

void Pen::Polygon(std::initializer_list<Point> points, Rgb c) {
    // Needs at least one point, as p[0] starts the bounding box.
    const std::vector<Point> p(points);
    double x0 = p[0].x, y0 = p[0].y, x1 = x0, y1 = y0;
    for (const Point& q : p)
        x0 = std::min(x0, q.x), y0 = std::min(y0, q.y), x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
    Fill(
        x0, y0, x1, y1,
        [&p](double x, double y) {
            bool in = false;
            // Each side crossed to the right of the sample flips `in`; j starts at the last point,
            // which closes the outline. Level sides fail the first test, so the division is never
            // by zero.
            for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
                if ((p[i].y > y) != (p[j].y > y) && x < (p[j].x - p[i].x) * (y - p[i].y) / (p[j].y - p[i].y) + p[i].x)
                    in = !in;
            return in;
        },
        [c](double, double) { return c; });
}

void Pen::Line(Point a, Point b, double width, Rgb c) { Path({a, b}, width, c); }

void Pen::Path(const std::vector<Point>& points, double width, Rgb c) {
    if (points.empty()) return;
    const double half = width / 2;
    double x0 = points[0].x, y0 = points[0].y, x1 = x0, y1 = y0;
    for (const Point& q : points)
        x0 = std::min(x0, q.x), y0 = std::min(y0, q.y), x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
    // One Fill for the whole stroke, so overlapping segments are not blended twice at the joints.
    Fill(
        x0 - half, y0 - half, x1 + half, y1 + half,
        [&](double x, double y) {
            if (points.size() == 1) return SegmentDistance({x, y}, points[0], points[0]) <= half;
            for (size_t i = 1; i < points.size(); ++i)
                if (SegmentDistance({x, y}, points[i - 1], points[i]) <= half) return true;
            return false;
        },
        [c](double, double) { return c; });
}

void Pen::Curve(Point a, Point c1, Point c2, Point b, double width, Rgb c) {
    constexpr int kSteps = 32;
    std::vector<Point> points;
    // Both ends are included, giving 33 points that start on a and finish on b.
    for (int i = 0; i <= kSteps; ++i) {
        const double t = static_cast<double>(i) / kSteps, u = 1 - t;
        points.push_back({u * u * u * a.x + 3 * u * u * t * c1.x + 3 * u * t * t * c2.x + t * t * t * b.x,
                          u * u * u * a.y + 3 * u * u * t * c1.y + 3 * u * t * t * c2.y + t * t * t * b.y});
    }
    Path(points, width, c);
}

}  // namespace skingen

#pragma once
// Smooth-edged shapes for the pictures: each is filled where an inside test holds,
// sampled four by four per pixel so that edges blend into what lies under them.
#include <functional>
#include <initializer_list>
#include <vector>

#include "image.h"

namespace skingen {

Rgb Mix(Rgb a, Rgb b, double t);

struct Point {
    double x, y;
};

// Draws in a design space of its own: a point (x, y) lands on pixel
// (originX + x * scale, originY + y * scale), so one pictogram serves every size.
class Pen {
public:
    Pen(Image& image, double originX, double originY, double scale)
        : image_(image), ox_(originX), oy_(originY), s_(scale) {}

    // The general fill: `inside` and `paint` take design coordinates; only the box
    // x0, y0 to x1, y1 (design units) is visited.
    void Fill(double x0, double y0, double x1, double y1, const std::function<bool(double, double)>& inside,
              const std::function<Rgb(double, double)>& paint);

    void Rect(double x0, double y0, double x1, double y1, Rgb c);
    // A vertical gradient from `top` to `bottom`.
    void RoundRect(double x0, double y0, double x1, double y1, double r, Rgb top, Rgb bottom);
    void RoundRect(double x0, double y0, double x1, double y1, double r, Rgb c) { RoundRect(x0, y0, x1, y1, r, c, c); }
    // A rounded body with an outline `edge` design units thick.
    void Panel(double x0, double y0, double x1, double y1, double r, Rgb top, Rgb bottom, Rgb outline,
               double edge = 1.0);
    void Ellipse(double cx, double cy, double rx, double ry, Rgb c);
    void Circle(double cx, double cy, double r, Rgb c) { Ellipse(cx, cy, r, r, c); }
    void Ring(double cx, double cy, double outer, double inner, Rgb c);
    void Polygon(std::initializer_list<Point> points, Rgb c);
    // A stroke with round ends.
    void Line(Point a, Point b, double width, Rgb c);
    // A stroke through the points in turn.
    void Path(const std::vector<Point>& points, double width, Rgb c);
    // A cable: a stroke along the cubic curve from `a` to `b` pulled towards c1 and c2.
    void Curve(Point a, Point c1, Point c2, Point b, double width, Rgb c);

    double Scale() const { return s_; }

private:
    Image& image_;
    double ox_, oy_, s_;
};

}  // namespace skingen

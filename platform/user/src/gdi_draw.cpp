// Lines, shapes, rectangles, edges and text on a DC.
#include "internal.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cstring>

using namespace user::detail;

namespace {
// Maps logical to device coordinates by translation alone, with no scaling. With viewport (10, 10)
// and window origin (3, 0) the offset is (7, 10), so logical (5, 5) lands on device (12, 15).
QPoint Offset(DCObj* d) { return QPoint(d->s.viewport.x - d->s.windowOrg.x, d->s.viewport.y - d->s.windowOrg.y); }

// A QPainter on a DC's target with its clip and origin; finishes the DC on destruction.
struct Canvas {
    DCObj* d = nullptr;
    QImage* img = nullptr;
    QPainter p;
    QRegion clip;
    explicit Canvas(HDC dc) {
        d = GetDC_(dc);
        // On either early return img stays null and the painter is never begun. The helpers below
        // read `d` without a check, so callers test ok() first; LineTo also tests `d` by itself,
        // to tell an unknown DC from one with no image.
        if (!d) return;
        img = Target(d);
        if (!img || img->isNull()) {
            img = nullptr;
            return;
        }
        // The clip is in device coordinates, so it is set before translate(). Set afterwards,
        // QPainter would shift it by the origin as well.
        clip = EffectiveClip(d, *img);
        p.begin(img);
        p.setClipRegion(clip);
        p.translate(Offset(d));
        p.setRenderHint(QPainter::Antialiasing, false);
    }
    ~Canvas() {
        // The painter has to let go of the image before Done() finishes the DC. Done() runs only
        // when a usable image was obtained.
        if (p.isActive()) p.end();
        if (img) Done(d);
    }
    bool ok() const { return img != nullptr; }
    PenObj* pen() {
        PenObj* o = GetPen(d->s.pen);
        // A handle that no longer resolves falls back to the stock black pen, so callers use the
        // result without a null check. brush() does the same with white.
        return o ? o : GetPen(static_cast<HPEN>(GetStockObject(BLACK_PEN)));
    }
    BrushObj* brush() {
        BrushObj* o = GetBrush(d->s.brush);
        return o ? o : GetBrush(static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    COLORREF penColor() {
        PenObj* o = pen();
        // The DC pen is one shared stock object, so its real colour lives in each DC's state and
        // not in the pen.
        return o->dcPen ? d->s.dcPenColor : o->color;
    }
    QPen qpen() {
        PenObj* o = pen();
        if (o->style == PS_NULL) return QPen(Qt::NoPen);
        QPen q(ToQColor(penColor()));
        q.setWidth(std::max(1, o->width));
        // Widths 0 and 1 both give a cosmetic one-pixel line. Styles not named in the switch, such
        // as PS_SOLID and PS_INSIDEFRAME, keep Qt's solid line.
        q.setCosmetic(o->width <= 1);
        switch (o->style) {
            case PS_DASH:
                q.setStyle(Qt::DashLine);
                break;
            case PS_DOT:
                q.setStyle(Qt::DotLine);
                break;
            case PS_DASHDOT:
                q.setStyle(Qt::DashDotLine);
                break;
            case PS_DASHDOTDOT:
                q.setStyle(Qt::DashDotDotLine);
                break;
        }
        q.setJoinStyle(Qt::MiterJoin);
        q.setCapStyle(Qt::FlatCap);
        return q;
    }
    // Fills a shape (logical coordinates) with the selected brush.
    void fill(const QRegion& logical) {
        BrushObj* b = brush();
        if (b->style == BS_NULL) return;
        // FillWithBrush gets the image and not the painter, so the origin and the clip that the
        // painter would apply are worked into the region here.
        QRegion dev = logical.translated(Offset(d)) & clip;
        FillWithBrush(*img, dev, b, d->s.brushOrg, d->s.dcBrushColor);
    }
    void plot(int x, int y, uint32_t color) {
        // Takes logical coordinates. The pixel is written straight into the image, past the
        // painter, so the origin, the clip test and the raster operation are all handled here.
        QPoint q = QPoint(x, y) + Offset(d);
        if (!clip.contains(q)) return;
        auto& px = reinterpret_cast<uint32_t*>(img->scanLine(q.y()))[q.x()];
        switch (d->s.rop2) {
            case R2_XORPEN:
                // Only the 24 colour bits are combined and alpha is forced to opaque. Plotting the
                // same colour twice restores the pixel: 0xff336699 with white becomes 0xffcc9966
                // and then 0xff336699 again.
                px = 0xff000000u | ((px ^ color) & 0xFFFFFF);
                break;
            case R2_NOT:
                px = 0xff000000u | (~px & 0xFFFFFF);
                break;
            case R2_BLACK:
                px = 0xff000000u;
                break;
            case R2_WHITE:
                px = 0xffffffffu;
                break;
            default:
                px = color;
        }
    }
};

// A cosmetic one-pixel line that leaves out its last point, as GDI draws it.
void Bresenham(Canvas& c, int x0, int y0, int x1, int y1) {
    PenObj* pen = c.pen();
    if (pen->style == PS_NULL) return;
    uint32_t color = ToRgb32(c.penColor());
    // dy is kept negative so that err = dx + dy serves both axes. From (0,0) to (3,1): dx = 3, dy
    // = -1, err = 2, and the loop plots (0,0), (1,0) and (2,1), then stops on reaching (3,1).
    int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    int step = 0;
    // The end point is tested before plotting, so it is left out and a zero-length line draws
    // nothing. Joined segments therefore plot their shared point once, which matters under
    // R2_XORPEN, where a second plot would undo the first.
    while (!(x0 == x1 && y0 == y1)) {
        bool on = true;
        // Dots light every other pixel; dashes are 18 pixels on and 6 off. The step count starts
        // at 0 in each call, so the pattern begins anew with each segment.
        if (pen->style == PS_DOT) on = step % 2 == 0;
        else if (pen->style == PS_DASH) on = step % 24 < 18;
        if (on) c.plot(x0, y0, color);
        ++step;
        int e2 = 2 * err;
        if (e2 >= dy) err += dy, x0 += sx;
        if (e2 <= dx) err += dx, y0 += sy;
    }
}

void Line(Canvas& c, int x0, int y0, int x1, int y1) {
    PenObj* pen = c.pen();
    // Only solid pens wider than one pixel go through QPainter. The rest are plotted pixel by
    // pixel, which is where the DC's rop2 is applied.
    if (pen->width <= 1 || pen->style != PS_SOLID) {
        Bresenham(c, x0, y0, x1, y1);
        return;
    }
    c.p.setPen(c.qpen());
    c.p.drawLine(x0, y0, x1, y1);
}

QRegion EllipseRegion(int l, int t, int r, int b) {
    // An empty or reversed box gives an empty region, so the fill that follows paints nothing.
    if (r - l <= 0 || b - t <= 0) return QRegion();
    return QRegion(QRect(l, t, r - l, b - t), QRegion::Ellipse);
}

// The DC's text settings gathered in one value, shared by the drawing and measuring functions so
// that both work with the same font.
struct TextStyle {
    QFont font;
    COLORREF color;
    COLORREF bk;
    bool opaque;
};

TextStyle StyleOf(DCObj* d) {
    FontObj* f = GetFont(d->s.font);
    // If the selected font no longer resolves, the stock system font stands in, so f can be read
    // below.
    if (!f) f = GetFont(static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
    return TextStyle{f->font, d->s.textColor, d->s.bkColor, d->s.bkMode == OPAQUE};
}

// Removes '&' prefixes ("&&" stands for one '&'); `marked` gets the byte offset in
// the result of the first prefixed character, or npos.
std::string StripPrefix(const std::string& s, size_t* marked) {
    // For "a&&b&c" the result is "a&bc" and marked is 3, the offset of 'c'. A lone '&' at the end
    // is dropped without marking anything, and later prefixes are removed but do not move the
    // mark.
    std::string out;
    *marked = std::string::npos;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&') {
            if (i + 1 < s.size() && s[i + 1] == '&') {
                // Skipping the second '&' keeps it from being read as a prefix of the character
                // after it.
                out += '&', ++i;
            } else if (i + 1 < s.size() && *marked == std::string::npos) {
                *marked = out.size();
            }
            continue;
        }
        out += s[i];
    }
    return out;
}

// How many characters other than white space come before `index` of `text`: wrapping
// only drops and moves white space, so this finds the character again among the lines.
int InkBefore(const QString& text, int index) {
    int n = 0;
    // An index past the end counts the whole text.
    for (int i = 0; i < index && i < text.size(); ++i) n += !text.at(i).isSpace();
    return n;
}

std::string ExpandTabs(const std::string& s) {
    std::string out;
    for (char ch : s) {
        if (ch == '\t') {
            // A tab adds at least one space and then pads to the next multiple of 8 bytes of
            // output. "ab\tc" gets six spaces after "ab", while a tab that already stands at
            // column 8 gets eight.
            do out += ' ';
            while (out.size() % 8);
        } else {
            out += ch;
        }
    }
    return out;
}

// Returns at least one line, even for empty text, because split() yields one empty paragraph.
// Single-line mode turns line breaks into spaces and ignores `wrap`.
std::vector<QString> WrapLines(const QString& text, const QFontMetrics& fm, int width, bool wrap, bool single) {
    std::vector<QString> lines;
    if (single) {
        QString t = text;
        t.remove(QLatin1Char('\r'));
        t.replace(QLatin1Char('\n'), QLatin1Char(' '));
        lines.push_back(t);
        return lines;
    }
    QString t = text;
    // Dropping '\r' first makes "\r\n" count as one break.
    t.remove(QLatin1Char('\r'));
    const QStringList paragraphs = t.split(QLatin1Char('\n'));
    for (const QString& para : paragraphs) {
        if (!wrap || fm.horizontalAdvance(para) <= width) {
            lines.push_back(para);
            continue;
        }
        QString line;
        const QStringList words = para.split(QLatin1Char(' '));
        for (int i = 0; i < words.size(); ++i) {
            // Words are added greedily while the line still fits. If each character is 10 pixels
            // wide and width is 50, "aa bb cc" gives "aa bb" (50) and then "cc", since all three
            // words would need 80.
            QString candidate = line.isEmpty() ? words[i] : line + QLatin1Char(' ') + words[i];
            if (!line.isEmpty() && fm.horizontalAdvance(candidate) > width) {
                lines.push_back(line);
                line = words[i];
            } else {
                line = candidate;
            }
            // A word wider than the line is broken between characters.
            while (fm.horizontalAdvance(line) > width && line.size() > 1) {
                // Looks for the longest prefix that fits. n never drops below 1, so even a
                // character wider than the line is moved out and the loop ends. Seven characters
                // of 10 pixels at width 30 split into 3, 3 and 1; the last piece stays in `line`,
                // and the next word may join it.
                int n = line.size() - 1;
                while (n > 1 && fm.horizontalAdvance(line.left(n)) > width) --n;
                lines.push_back(line.left(n));
                line = line.mid(n);
            }
        }
        lines.push_back(line);
    }
    return lines;
}
}  // namespace

namespace user::detail {

std::string Utf8(const char* text, int length) {
    if (!text) return std::string();
    // A negative length means the text is NUL-terminated. Otherwise exactly that many bytes are
    // taken, and in both cases they are copied without conversion.
    if (length < 0) return std::string(text);
    return std::string(text, static_cast<size_t>(length));
}

int DrawTextImpl(HDC dc, const std::string& raw, LPRECT rect, UINT format) {
    DCObj* d = GetDC_(dc);
    if (!d || !rect) return 0;
    TextStyle st = StyleOf(d);
    QFontMetrics fm(st.font);
    size_t marked = std::string::npos;
    // With DT_NOPREFIX each '&' stays in the text and marked stays npos, so no underline is drawn.
    std::string text = (format & DT_NOPREFIX) ? raw : StripPrefix(raw, &marked);
    // The letter after '&' is underlined, unless the prefixes are only hidden.
    int underlineInk = -1;
    if (marked != std::string::npos && !(format & DT_HIDEPREFIX)) {
        std::string before = text.substr(0, marked);
        if (format & DT_EXPANDTABS) before = ExpandTabs(before);
        const QString head = QString::fromUtf8(before.c_str(), static_cast<int>(before.size()));
        const QString all = QString::fromUtf8(text.c_str(), static_cast<int>(text.size()));
        if (head.size() < all.size() && !all.at(head.size()).isSpace()) underlineInk = InkBefore(head, head.size());
    }
    // Tabs are expanded only after `marked` has been used, because it is an offset into the text
    // before expansion.
    if (format & DT_EXPANDTABS) text = ExpandTabs(text);
    QString qtext = QString::fromUtf8(text.c_str(), static_cast<int>(text.size()));
    int width = rect->right - rect->left;
    bool single = (format & DT_SINGLELINE) != 0;
    // The lower bound of 1 keeps the wrapping width positive for an empty or reversed rectangle.
    std::vector<QString> lines = WrapLines(qtext, fm, std::max(1, width), (format & DT_WORDBREAK) != 0, single);
    int lineH = fm.height();
    int total = lineH * static_cast<int>(lines.size());
    // Runs after wrapping, so each line that is too wide is shortened by itself and the line count
    // behind `total` stays right. DT_PATH_ELLIPSIS cuts in the middle and wins over the other two,
    // which cut at the end.
    if (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS))
        for (QString& l : lines)
            if (fm.horizontalAdvance(l) > width)
                l = fm.elidedText(l, (format & DT_PATH_ELLIPSIS) ? Qt::ElideMiddle : Qt::ElideRight, width);
    // Measuring returns before a Canvas is made, so nothing is drawn.
    if (format & DT_CALCRECT) {
        int maxW = 0;
        for (const QString& l : lines) maxW = std::max(maxW, fm.horizontalAdvance(l));
        // The right edge moves to the widest line, but with word breaking over several lines it
        // only ever moves inwards. With left 10, right 110 and a widest line of 60, right becomes
        // 70.
        if (!(format & DT_WORDBREAK) || maxW < width || single) rect->right = rect->left + maxW;
        rect->bottom = rect->top + total;
        return total;
    }
    int top = rect->top;
    if (single) {
        // Vertical placement applies to single-line text only. For top 0, bottom 40 and a line
        // height of 16, the text starts at 12.
        if (format & DT_VCENTER) top = (rect->top + rect->bottom - lineH) / 2;
        else if (format & DT_BOTTOM) top = rect->bottom - lineH;
    }
    Canvas c(dc);
    if (!c.ok()) return 0;
    // The painter already carries the DC's origin, so the rectangle is given in logical
    // coordinates. Intersecting keeps the DC's own clip in force.
    if (!(format & DT_NOCLIP))
        c.p.setClipRect(QRect(rect->left, rect->top, width, rect->bottom - rect->top), Qt::IntersectClip);
    c.p.setFont(st.font);
    c.p.setPen(ToQColor(st.color));
    int y = top;
    int ink = 0;  // characters other than white space on the lines before
    for (const QString& l : lines) {
        int w = fm.horizontalAdvance(l);
        int x = rect->left;
        if (format & DT_CENTER) x = (rect->left + rect->right - w) / 2;
        else if (format & DT_RIGHT) x = rect->right - w;
        // DT_PREFIXONLY skips both background and text, which leaves only the underline.
        if (!(format & DT_PREFIXONLY)) {
            if (st.opaque) c.p.fillRect(QRect(x, y, w, lineH), ToQColor(st.bk));
            // Qt places text by its baseline, so the ascent is added to the top of the line.
            c.p.drawText(QPoint(x, y + fm.ascent()), l);
        }
        const int lineInk = InkBefore(l, static_cast<int>(l.size()));
        // The marked character is found by counting characters other than white space, as wrapping
        // may have moved it. "Save &As" has 4 before the 'A'. If it wraps into "Save" and "As",
        // the first line covers counts 0 to 3 and the second 4 to 5, so the underline goes under
        // the 'A' at column 0.
        if (underlineInk >= ink && underlineInk < ink + lineInk) {
            int col = 0;
            for (int seen = ink; col < l.size(); ++col) {
                if (l.at(col).isSpace()) continue;
                if (seen++ == underlineInk) break;
            }
            // The range test above guarantees that the loop stopped on a character of this line,
            // so l.at(col) is valid.
            const int ux = x + fm.horizontalAdvance(l.left(col));
            const int uw = std::max(1, fm.horizontalAdvance(l.at(col)));
            // The underline sits at least one pixel below the baseline and is at least one pixel
            // thick, even when the font reports smaller values.
            const int uy = y + fm.ascent() + std::max(1, fm.underlinePos());
            c.p.fillRect(QRect(ux, uy, uw, std::max(1, static_cast<int>(fm.lineWidth()))), ToQColor(st.color));
        }
        ink += lineInk;
        y += lineH;
    }
    // For placed single-line text the result reaches from the rectangle's top to the bottom of the
    // text: an offset of 12 and a line height of 16 return 28.
    if (single && (format & (DT_VCENTER | DT_BOTTOM))) return top - rect->top + lineH;
    return total;
}

}  // namespace user::detail

BOOL MoveToEx(HDC dc, int x, int y, LPPOINT old) {
    DCObj* d = GetDC_(dc);
    if (!d) return FALSE;
    // The old position is handed out before it is overwritten.
    if (old) *old = d->s.pos;
    d->s.pos = POINT{x, y};
    return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
    Canvas c(dc);
    if (!c.d) return FALSE;
    if (c.ok()) Line(c, c.d->s.pos.x, c.d->s.pos.y, x, y);
    // The current position moves even when the DC has no image to draw on; only an unknown DC
    // makes the call fail.
    c.d->s.pos = POINT{x, y};
    return TRUE;
}

BOOL Polyline(HDC dc, const POINT* points, int count) {
    if (!points || count < 2) return FALSE;
    Canvas c(dc);
    if (!c.ok()) return FALSE;
    // Neither reads nor moves the current position. With a thin pen each segment omits its end,
    // which the next one plots as its start, so only the very last point stays undrawn.
    for (int i = 1; i < count; ++i) Line(c, points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
    return TRUE;
}

BOOL Polygon(HDC dc, const POINT* points, int count) {
    if (!points || count < 2) return FALSE;
    Canvas c(dc);
    if (!c.ok()) return FALSE;
    QPolygon poly;
    for (int i = 0; i < count; ++i) poly << QPoint(points[i].x, points[i].y);
    // The fill comes first so that the outline ends up on top of it.
    c.fill(QRegion(poly, c.d->s.polyFill == WINDING ? Qt::WindingFill : Qt::OddEvenFill));
    // The modulo closes the figure: with three points the last segment runs from point 2 back to
    // point 0.
    for (int i = 0; i < count; ++i)
        Line(c, points[i].x, points[i].y, points[(i + 1) % count].x, points[(i + 1) % count].y);
    return TRUE;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
    Canvas c(dc);
    if (!c.ok()) return FALSE;
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    bool pen = c.pen()->style != PS_NULL;
    // Without a pen the filled area is one pixel smaller on the right and bottom.
    int r = pen ? right : right - 1, b = pen ? bottom : bottom - 1;
    c.fill(QRegion(left, top, r - left, b - top));
    if (pen) {
        // Right and bottom are exclusive, so for (0, 0, 10, 5) the edges run along column 9 and
        // row 4. Going round in one direction lets each edge start on the corner the one before
        // left out. Reversing a single edge would plot one corner twice and leave another open.
        Line(c, left, top, right - 1, top);
        Line(c, right - 1, top, right - 1, bottom - 1);
        Line(c, right - 1, bottom - 1, left, bottom - 1);
        Line(c, left, bottom - 1, left, top);
    }
    return TRUE;
}

BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height) {
    Canvas c(dc);
    if (!c.ok()) return FALSE;
    QPainterPath path;
    // The corner size is given as full ellipse width and height while Qt wants radii, hence the
    // halving. The box is one pixel smaller because right and bottom are exclusive and the pen
    // draws on the edge itself.
    path.addRoundedRect(QRectF(left, top, right - left - 1, bottom - top - 1), width / 2.0, height / 2.0);
    c.fill(QRegion(path.toFillPolygon().toPolygon()));
    c.p.setPen(c.qpen());
    // The inside has already been painted by fill(), so the painter draws only the outline.
    c.p.setBrush(Qt::NoBrush);
    c.p.drawPath(path);
    return TRUE;
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
    Canvas c(dc);
    if (!c.ok()) return FALSE;
    c.fill(EllipseRegion(left, top, right, bottom));
    c.p.setPen(c.qpen());
    c.p.setBrush(Qt::NoBrush);
    // Qt's one-pixel outline reaches one pixel beyond the rectangle's width and height. Taking 1
    // off makes a box from 0 to 10 cover columns 0 to 9.
    c.p.drawEllipse(QRect(left, top, right - left - 1, bottom - top - 1));
    return TRUE;
}

namespace {
double AngleOf(int l, int t, int r, int b, int x, int y) {
    double cx = (l + r) / 2.0, cy = (t + b) / 2.0;
    // Gives the angle in degrees, counter-clockwise from the right as Qt counts; y is negated
    // because it grows downwards. Scaling by the box's width and height undoes the flattening of
    // the ellipse: in the box (0, 0, 200, 100) the corner (200, 0) gives atan2(10000, 10000),
    // which is 45 degrees.
    double a = std::atan2(-(y - cy) * (r - l), (x - cx) * (b - t)) * 180.0 / M_PI;
    return a < 0 ? a + 360.0 : a;
}
}  // namespace

BOOL Pie(HDC dc, int left, int top, int right, int bottom, int xr1, int yr1, int xr2, int yr2) {
    Canvas c(dc);
    if (!c.ok()) return FALSE;
    double a1 = AngleOf(left, top, right, bottom, xr1, yr1), a2 = AngleOf(left, top, right, bottom, xr2, yr2);
    double span = a2 - a1;
    // The sweep goes counter-clockwise from the first ray to the second. From 300 to 30 degrees
    // the difference is -270, which becomes 90. Two equal rays give the full ellipse.
    if (span <= 0) span += 360;
    QPainterPath path;
    QRectF box(left, top, right - left - 1, bottom - top - 1);
    // Starting at the centre makes arcTo() add the first radius, and closing the path adds the
    // second.
    path.moveTo(box.center());
    path.arcTo(box, a1, span);
    path.closeSubpath();
    c.fill(QRegion(path.toFillPolygon().toPolygon()));
    c.p.setPen(c.qpen());
    c.p.drawPath(path);
    return TRUE;
}

BOOL Arc(HDC dc, int left, int top, int right, int bottom, int xr1, int yr1, int xr2, int yr2) {
    Canvas c(dc);
    if (!c.ok()) return FALSE;
    double a1 = AngleOf(left, top, right, bottom, xr1, yr1), a2 = AngleOf(left, top, right, bottom, xr2, yr2);
    double span = a2 - a1;
    if (span <= 0) span += 360;
    c.p.setPen(c.qpen());
    // drawArc() takes sixteenths of a degree, so a sweep of 90 degrees is passed as 1440.
    c.p.drawArc(QRect(left, top, right - left - 1, bottom - top - 1), int(a1 * 16), int(span * 16));
    return TRUE;
}

namespace {
HBRUSH ResolveBrush(HBRUSH brush) {
    uintptr_t v = reinterpret_cast<uintptr_t>(brush);
    // Small values are not handles but a system colour index plus one, so COLOR_WINDOW + 1 = 6
    // yields index 5. The added one keeps index 0 apart from a null brush, which passes through
    // and fails the caller's lookup.
    if (v > 0 && v <= 31) return GetSysColorBrush(static_cast<int>(v - 1));
    return brush;
}
}  // namespace

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    BrushObj* b = GetBrush(ResolveBrush(brush));
    if (!rect || !b) return 0;
    Canvas c(dc);
    if (!c.ok()) return 0;
    // The region is moved to device coordinates and clipped by hand, because FillWithBrush is not
    // given the painter.
    QRegion dev =
        QRegion(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top).translated(Offset(c.d)) &
        c.clip;
    FillWithBrush(*c.img, dev, b, c.d->s.brushOrg, c.d->s.dcBrushColor);
    return 1;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
    BrushObj* b = GetBrush(ResolveBrush(brush));
    if (!rect || !b || IsRectEmpty(rect)) return 0;
    Canvas c(dc);
    if (!c.ok()) return 0;
    QRegion outer(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    // The frame is the rectangle minus itself shrunk by one pixel on each side: 10 by 6 less 8 by
    // 4 leaves 28 pixels. If a side is 2 pixels or shorter the inner region is empty and the whole
    // rectangle is filled.
    QRegion inner(rect->left + 1, rect->top + 1, rect->right - rect->left - 2, rect->bottom - rect->top - 2);
    QRegion dev = (outer - inner).translated(Offset(c.d)) & c.clip;
    FillWithBrush(*c.img, dev, b, c.d->s.brushOrg, c.d->s.dcBrushColor);
    return 1;
}

BOOL InvertRect(HDC dc, const RECT* rect) {
    if (!rect) return FALSE;
    // DSTINVERT uses only the destination, so the selected brush plays no part and a second call
    // restores the pixels.
    return PatBlt(dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, DSTINVERT);
}

BOOL DrawFocusRect(HDC dc, const RECT* rect) {
    if (!rect) return FALSE;
    Canvas c(dc);
    if (!c.ok()) return FALSE;
    int saved = c.d->s.rop2;
    // plot() reads the mode from the DC, so it is switched there for the time of drawing and must
    // be put back before returning. XOR makes a second call with the same rectangle erase the
    // first.
    c.d->s.rop2 = R2_XORPEN;
    for (int x = rect->left; x < rect->right; x += 2) {
        c.plot(x, rect->top, 0xffffffffu);
        c.plot(x, rect->bottom - 1, 0xffffffffu);
    }
    // Starts two pixels down because the top row has already plotted the corner, and a second XOR
    // would remove it.
    for (int y = rect->top + 2; y < rect->bottom - 1; y += 2) {
        c.plot(rect->left, y, 0xffffffffu);
        c.plot(rect->right - 1, y, 0xffffffffu);
    }
    c.d->s.rop2 = saved;
    return TRUE;
}

BOOL DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT flags) {
    if (!rect) return FALSE;
    // Works on a copy, which shrinks as rings are drawn. The caller's rectangle changes only with
    // BF_ADJUST.
    RECT r = *rect;
    struct Ring {
        UINT raised, sunken;
        int light[2], dark[2];  // colour index for raised / sunken
    };
    // Outer ring then inner ring; raised rings are light on the top-left.
    const Ring rings[2] = {
        {BDR_RAISEDOUTER, BDR_SUNKENOUTER, {COLOR_3DLIGHT, COLOR_BTNSHADOW}, {COLOR_3DDKSHADOW, COLOR_BTNHIGHLIGHT}},
        {BDR_RAISEDINNER, BDR_SUNKENINNER, {COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW}, {COLOR_BTNSHADOW, COLOR_3DLIGHT}}};
    for (const Ring& ring : rings) {
        bool raised = edge & ring.raised, sunken = edge & ring.sunken;
        // A ring that was not asked for takes up no space, so the next one is drawn at the current
        // edge.
        if (!raised && !sunken) continue;
        int k = raised ? 0 : 1;
        COLORREF tl = GetSysColor(ring.light[k]), br = GetSysColor(ring.dark[k]);
        if (flags & BF_MONO) tl = br = GetSysColor(COLOR_WINDOWFRAME);
        HBRUSH btl = CreateSolidBrush(tl), bbr = CreateSolidBrush(br);
        RECT s;
        if (flags & BF_LEFT) SetRect(&s, r.left, r.top, r.left + 1, r.bottom), FillRect(dc, &s, btl);
        if (flags & BF_TOP) SetRect(&s, r.left, r.top, r.right, r.top + 1), FillRect(dc, &s, btl);
        // Right and bottom are painted after left and top, so they own the top-right and
        // bottom-left corner pixels.
        if (flags & BF_RIGHT) SetRect(&s, r.right - 1, r.top, r.right, r.bottom), FillRect(dc, &s, bbr);
        if (flags & BF_BOTTOM) SetRect(&s, r.left, r.bottom - 1, r.right, r.bottom), FillRect(dc, &s, bbr);
        DeleteObject(btl);
        DeleteObject(bbr);
        // Shrinks only the sides that were drawn, and only after all four are painted. Doing it
        // between them would shorten the later sides.
        if (flags & BF_LEFT) ++r.left;
        if (flags & BF_TOP) ++r.top;
        if (flags & BF_RIGHT) --r.right;
        if (flags & BF_BOTTOM) --r.bottom;
    }
    if (flags & BF_MIDDLE) FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    // With both rings on all four sides, (0, 0, 20, 20) comes back as (2, 2, 18, 18), the area
    // inside the edge.
    if (flags & BF_ADJUST) *rect = r;
    return TRUE;
}

// ---- text ----

BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length, const INT*) {
    Canvas c(dc);
    if (!c.ok()) return FALSE;
    TextStyle st = StyleOf(c.d);
    QFontMetrics fm(st.font);
    // length counts bytes, not characters. Null text becomes an empty string, so a call can still
    // fill the rectangle without drawing text.
    QString s = text ? QString::fromUtf8(text, static_cast<int>(length)) : QString();
    if (rect && (options & ETO_OPAQUE))
        c.p.fillRect(QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top), ToQColor(st.bk));
    if (rect && (options & ETO_CLIPPED))
        c.p.setClipRect(QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top),
                        Qt::IntersectClip);
    UINT align = c.d->s.textAlign;
    // With TA_UPDATECP the current position replaces the x and y arguments.
    if (align & TA_UPDATECP) x = c.d->s.pos.x, y = c.d->s.pos.y;
    int w = fm.horizontalAdvance(s);
    // TA_CENTER contains the TA_RIGHT bit, so the whole value is compared first; a plain bit test
    // would take right-aligned text for centred. TA_BASELINE and TA_BOTTOM below overlap in the
    // same way.
    if ((align & TA_CENTER) == TA_CENTER) x -= w / 2;
    else if (align & TA_RIGHT) x -= w;
    int baseline = y + fm.ascent();
    if ((align & TA_BASELINE) == TA_BASELINE) baseline = y;
    else if (align & TA_BOTTOM) baseline = y - fm.descent();
    // An opaque background mode paints the text's own box, unless ETO_OPAQUE was given.
    if (st.opaque && !(options & ETO_OPAQUE))
        c.p.fillRect(QRect(x, baseline - fm.ascent(), w, fm.height()), ToQColor(st.bk));
    c.p.setFont(st.font);
    c.p.setPen(ToQColor(st.color));
    c.p.drawText(QPoint(x, baseline), s);
    // Only x advances, by the text width, so with left alignment the next call carries on where
    // this text ended.
    if (align & TA_UPDATECP) c.d->s.pos.x = x + w;
    return TRUE;
}

BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int length) {
    // ExtTextOut takes an unsigned length, so a negative one is rejected before the cast.
    if (!text || length < 0) return FALSE;
    return ExtTextOut(dc, x, y, 0, nullptr, text, static_cast<UINT>(length), nullptr);
}

int DrawText(HDC dc, LPCSTR text, int length, LPRECT rect, UINT format) {
    if (!text) return 0;
    // The text is copied into a string, so prefix and tab handling never touch the caller's
    // buffer.
    return DrawTextImpl(dc, Utf8(text, length), rect, format);
}

BOOL GetTextExtentPoint32(HDC dc, LPCSTR text, int length, LPSIZE size) {
    DCObj* d = GetDC_(dc);
    if (!d || !size || length < 0) return FALSE;
    TextStyle st = StyleOf(d);
    QFontMetrics fm(st.font);
    QString s = text ? QString::fromUtf8(text, length) : QString();
    // Uses the same font and advance width as ExtTextOut, so the result matches the distance
    // TA_UPDATECP moves. The height is that of the font, even for empty text.
    size->cx = fm.horizontalAdvance(s);
    size->cy = fm.height();
    return TRUE;
}

BOOL GetTextExtentPoint(HDC dc, LPCSTR text, int length, LPSIZE size) {
    return GetTextExtentPoint32(dc, text, length, size);
}

BOOL GetTextMetrics(HDC dc, LPTEXTMETRIC tm) {
    DCObj* d = GetDC_(dc);
    if (!d || !tm) return FALSE;
    FontObj* f = GetFont(d->s.font);
    if (!f) f = GetFont(static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
    QFontMetrics fm(f->font);
    *tm = TEXTMETRIC{};
    tm->tmHeight = fm.height();
    tm->tmAscent = fm.ascent();
    tm->tmDescent = fm.descent();
    // The part of the line height beyond the character size: a height of 19 for a 16-pixel font
    // gives 3. It is held at 0 if the font reports less.
    tm->tmInternalLeading = std::max(0, fm.height() - f->font.pixelSize());
    tm->tmExternalLeading = std::max(0, fm.leading());
    tm->tmAveCharWidth = fm.averageCharWidth();
    tm->tmMaxCharWidth = fm.maxWidth();
    // A weight of 0 means no preference and is reported as normal.
    tm->tmWeight = f->lf.lfWeight ? f->lf.lfWeight : FW_NORMAL;
    tm->tmItalic = f->lf.lfItalic;
    tm->tmUnderlined = f->lf.lfUnderline;
    tm->tmStruckOut = f->lf.lfStrikeOut;
    tm->tmFirstChar = 32;
    tm->tmLastChar = 255;
    tm->tmDefaultChar = '?';
    tm->tmBreakChar = ' ';
    tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = 96;
    tm->tmCharSet = f->lf.lfCharSet;
    tm->tmPitchAndFamily = f->lf.lfPitchAndFamily;
    return TRUE;
}

int GetTextFace(HDC dc, int count, LPSTR face) {
    DCObj* d = GetDC_(dc);
    if (!d) return 0;
    FontObj* f = GetFont(d->s.font);
    if (!f) return 0;
    int n = static_cast<int>(strnlen(f->lf.lfFaceName, LF_FACESIZE));
    // Without a buffer the result is the size needed, including the terminator; with one it is the
    // number of characters copied, without it.
    if (!face) return n + 1;
    // Keeps one byte for the terminator: "System" with count 4 gives "Sys" and returns 3. A count
    // of 0 makes m negative, and nothing is written.
    int m = std::min(n, count - 1);
    if (m < 0) return 0;
    memcpy(face, f->lf.lfFaceName, m);
    face[m] = 0;
    return m;
}

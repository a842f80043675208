/*
 * Builds the icon as one ordered list of filled shapes on a fixed grid and renders that list in
 * two ways: painted into a square image of the requested size, or written out as SVG text. Both
 * renderers walk the list from its start, so later shapes cover earlier ones and the order of the
 * list is the stacking order. Nothing is kept between calls; the list is built anew for each
 * rendering. A new kind of shape has to be handled in both renderers, since each ends in a
 * catch-all else branch.
 */
#include "tools/make-pictures/AppIcon.h"

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <QTextStream>
#include <vector>

namespace {

constexpr double kDesign = 256;  // the icon is designed on a 256 x 256 grid

// At runs from 0 to 1 along the gradient: top to bottom for the rounded square, centre to rim for
// a circle.
struct TStop {
    double At;
    QColor Colour;
};

// A filled shape: a rounded square with a vertical gradient, a circle with a radial one, or
// a polygon in one colour.
struct TShape {
    enum { RoundRect, Circle, Polygon } Kind;
    QPolygonF Points;          // Polygon
    QPointF Centre;            // Circle
    double Radius = 0;         // Circle; corner radius of RoundRect
    QRectF Rect;               // RoundRect
    // For a polygon only front() is read, so the list must not be empty there.
    std::vector<TStop> Stops;  // gradient, or one stop for a plain colour
};

// The comet loop counts down so that the head lands on top: I = 5 gives a circle at (131, 89.5)
// with radius 6, I = 0 the head at (196, 62) with radius 15.
std::vector<TShape> Shapes() {
    std::vector<TShape> List;
    // Opaque, so it has to come first. The values follow the field order of TShape, here and in
    // the helpers below.
    List.push_back({TShape::RoundRect,
                    {},
                    {},
                    44,
                    QRectF(8, 8, 240, 240),
                    {{0, QColor(22, 24, 70)}, {1, QColor(4, 4, 18)}}});
    const auto Circle = [&](double X, double Y, double R, std::vector<TStop> Stops) {
        List.push_back({TShape::Circle, {}, QPointF(X, Y), R, {}, std::move(Stops)});
    };
    // The core and its glow.
    Circle(128, 136, 84, {{0, QColor(90, 170, 255, 170)}, {1, QColor(30, 60, 200, 0)}});
    Circle(128, 136, 40,
           {{0, QColor(215, 240, 255)}, {0.7, QColor(70, 140, 240)}, {1, QColor(40, 90, 210)}});
    // A comet whose tail shrinks away from its head.
    for (int I = 5; I >= 0; --I)
        Circle(196 - I * 13, 62 + I * 5.5, 15 - I * 1.8,
               {{0, QColor(255, 150, 170)}, {1, QColor(220, 40, 80, 230 - I * 25)}});
    // Cubes seen slightly from above: front, top and side faces.
    const auto Cube = [&](double X, double Y, double Size, QColor Colour) {
        // X and Y are the middle of the square that encloses all three faces. Size 44 gives H = 22
        // and D = 15.4, so the front face is 28.6 wide.
        const double H = Size / 2, D = Size * 0.35;
        const auto Face = [&](QPolygonF P, QColor C) {
            List.push_back({TShape::Polygon, std::move(P), {}, 0, {}, {{0, C}}});
        };
        Face({{X - H, Y - H + D}, {X + H - D, Y - H + D}, {X + H - D, Y + H}, {X - H, Y + H}},
             Colour);
        Face({{X - H, Y - H + D}, {X - H + D, Y - H}, {X + H, Y - H}, {X + H - D, Y - H + D}},
             Colour.lighter(140));
        Face({{X + H - D, Y - H + D}, {X + H, Y - H}, {X + H, Y + H - D}, {X + H - D, Y + H}},
             Colour.darker(150));
    };
    Cube(64, 196, 44, QColor(230, 40, 40));
    Cube(196, 200, 34, QColor(40, 200, 90));
    Cube(62, 72, 30, QColor(240, 200, 30));
    return List;
}

// Leaves out the alpha, which the gradient stops write separately as stop-opacity.
QString Hex(const QColor& C) {
    return C.name(QColor::HexRgb);
}

}  // namespace

QImage DrawAppIcon(int Size) {
    QImage Picture(Size, Size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; the corners outside the rounded square keep this fill.
    Picture.fill(Qt::transparent);
    QPainter Painter(&Picture);
    Painter.setRenderHint(QPainter::Antialiasing);
    // kDesign is a double, so this is no integer division: Size 16 gives 0.0625, not 0.
    Painter.scale(Size / kDesign, Size / kDesign);
    Painter.setPen(Qt::NoPen);
    for (const TShape& S : Shapes()) {
        if (S.Kind == TShape::RoundRect) {
            QLinearGradient Fill(S.Rect.topLeft(), S.Rect.bottomLeft());
            for (const TStop& Stop : S.Stops) Fill.setColorAt(Stop.At, Stop.Colour);
            Painter.setBrush(Fill);
            Painter.drawRoundedRect(S.Rect, S.Radius, S.Radius);
        } else if (S.Kind == TShape::Circle) {
            QRadialGradient Fill(S.Centre, S.Radius);
            for (const TStop& Stop : S.Stops) Fill.setColorAt(Stop.At, Stop.Colour);
            Painter.setBrush(Fill);
            Painter.drawEllipse(S.Centre, S.Radius, S.Radius);
        } else {
            Painter.setBrush(S.Stops.front().Colour);
            Painter.drawPolygon(S.Points);
        }
    }
    return Picture;
}

QString AppIconSvg() {
    QString Defs, Body;
    QTextStream D(&Defs), B(&Body);
    int Id = 0;
    const auto Stops = [&](const std::vector<TStop>& List) {
        for (const TStop& S : List)
            D << "<stop offset=\"" << S.At << "\" stop-color=\"" << Hex(S.Colour)
              << "\" stop-opacity=\"" << S.Colour.alphaF() << "\"/>";
    };
    for (const TShape& S : Shapes()) {
        if (S.Kind == TShape::Polygon) {
            // No opacity is written here, so polygon colours have to be opaque for both renderings
            // to agree.
            B << "  <polygon fill=\"" << Hex(S.Stops.front().Colour) << "\" points=\"";
            for (const QPointF& P : S.Points) B << P.x() << ',' << P.y() << ' ';
            B << "\"/>\n";
            continue;
        }
        // Polygons never get here, so the ids run from g0 without gaps.
        const QString Name = QStringLiteral("g%1").arg(Id++);
        if (S.Kind == TShape::RoundRect) {
            // These ends are fractions of the shape's bounding box, the SVG default, unlike the
            // grid units of the radial gradient below.
            D << "  <linearGradient id=\"" << Name << "\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">";
            Stops(S.Stops);
            D << "</linearGradient>\n";
            B << "  <rect x=\"" << S.Rect.x() << "\" y=\"" << S.Rect.y() << "\" width=\""
              << S.Rect.width() << "\" height=\"" << S.Rect.height() << "\" rx=\"" << S.Radius
              << "\" fill=\"url(#" << Name << ")\"/>\n";
        } else {
            D << "  <radialGradient id=\"" << Name << "\" gradientUnits=\"userSpaceOnUse\" cx=\""
              << S.Centre.x() << "\" cy=\"" << S.Centre.y() << "\" r=\"" << S.Radius << "\">";
            Stops(S.Stops);
            D << "</radialGradient>\n";
            B << "  <circle cx=\"" << S.Centre.x() << "\" cy=\"" << S.Centre.y() << "\" r=\""
              << S.Radius << "\" fill=\"url(#" << Name << ")\"/>\n";
        }
    }
    // The two-string arg() replaces both markers in one pass, so inserted text is not searched for
    // markers again.
    return QStringLiteral(
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
               "viewBox=\"0 0 256 256\">\n <defs>\n%1 </defs>\n%2</svg>\n")
        .arg(Defs, Body);
}

// Draws Ruvo's splash (300 x 200) and About (257 x 89) pictures and writes them as JPEG files,
// and, given a second folder, the program's icon for the desktop (SVG and PNG sizes):
//   ruvo-make-pictures <output folder> [<icon folder>]
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <cmath>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include "tools/make-pictures/AppIcon.h"

namespace {

// Returns false when the file cannot be opened or closed. Errors inside libjpeg take another way:
// its standard error manager prints a message and ends the process.
bool WriteJpeg(const QImage& Picture, const QString& Path) {
    // The compressor is told below to expect three bytes per pixel in the order red, green, blue,
    // which is the layout of this format.
    const QImage Rgb = Picture.convertToFormat(QImage::Format_RGB888);
    std::FILE* File = std::fopen(Path.toLocal8Bit().constData(), "wb");
    if (!File) return false;
    jpeg_compress_struct Info;
    jpeg_error_mgr Errors;
    // Has to be set before jpeg_create_compress, which may already report an error through it.
    Info.err = jpeg_std_error(&Errors);
    jpeg_create_compress(&Info);
    jpeg_stdio_dest(&Info, File);
    Info.image_width = static_cast<JDIMENSION>(Rgb.width());
    Info.image_height = static_cast<JDIMENSION>(Rgb.height());
    Info.input_components = 3;
    Info.in_color_space = JCS_RGB;
    // Reads in_color_space, so it comes after the input fields; it also resets the quality, so
    // jpeg_set_quality has to follow it.
    jpeg_set_defaults(&Info);
    jpeg_set_quality(&Info, 92, TRUE);
    jpeg_start_compress(&Info, TRUE);
    // jpeg_write_scanlines moves next_scanline on, so the loop needs no counter of its own.
    while (Info.next_scanline < Info.image_height) {
        // Rows are fetched one at a time because QImage pads each to a multiple of four bytes: 257
        // pixels hold 771 bytes of data but take 772. The cast only satisfies the library's
        // non-const row type.
        JSAMPROW Row = const_cast<uchar*>(Rgb.constScanLine(static_cast<int>(Info.next_scanline)));
        jpeg_write_scanlines(&Info, &Row, 1);
    }
    jpeg_finish_compress(&Info);
    jpeg_destroy_compress(&Info);
    // Buffered data may reach the disk only at the close, so its result decides about success.
    return std::fclose(File) == 0;
}

// A cube seen slightly from above: three shaded faces.
void DrawCube(QPainter& Painter, QPointF Centre, double Size, QColor Colour) {
    // Centre is the middle of the square around all three faces, and D is how far the top and side
    // recede. Size 16 gives H = 8 and D = 5.6, so the front face is 10.4 wide.
    const double H = Size / 2, D = Size * 0.35;
    const QPointF Front[] = {{Centre.x() - H, Centre.y() - H + D},
                             {Centre.x() + H - D, Centre.y() - H + D},
                             {Centre.x() + H - D, Centre.y() + H},
                             {Centre.x() - H, Centre.y() + H}};
    const QPointF Top[] = {{Centre.x() - H, Centre.y() - H + D},
                           {Centre.x() - H + D, Centre.y() - H},
                           {Centre.x() + H, Centre.y() - H},
                           {Centre.x() + H - D, Centre.y() - H + D}};
    const QPointF Side[] = {{Centre.x() + H - D, Centre.y() - H + D},
                            {Centre.x() + H, Centre.y() - H},
                            {Centre.x() + H, Centre.y() + H - D},
                            {Centre.x() + H - D, Centre.y() + H}};
    Painter.setPen(QPen(Colour.lighter(160), 0.8));
    Painter.setBrush(Colour);
    Painter.drawPolygon(Front, 4);
    Painter.setBrush(Colour.lighter(140));
    Painter.drawPolygon(Top, 4);
    Painter.setBrush(Colour.darker(150));
    Painter.drawPolygon(Side, 4);
}

// Leaves the painter without a pen and with the gradient as its brush, so whatever is drawn next
// has to set its own.
void DrawGlow(QPainter& Painter, QPointF Centre, double Radius, QColor Colour) {
    QRadialGradient Glow(Centre, Radius);
    Glow.setColorAt(0, Colour.lighter(170));
    Glow.setColorAt(0.35, Colour);
    // Keeps the red, green and blue of Colour and lowers only the alpha, so the rim fades into
    // what lies beneath.
    QColor Edge = Colour;
    Edge.setAlpha(0);
    Glow.setColorAt(1, Edge);
    Painter.setPen(Qt::NoPen);
    Painter.setBrush(Glow);
    Painter.drawEllipse(Centre, Radius, Radius);
}

// A floor grid running to a vanishing point, as the scene's floor lanes do.
void DrawFloor(QPainter& Painter, const QRectF& Area, double HorizonY) {
    Painter.setPen(QPen(QColor(40, 70, 140), 1));
    // The 21 lanes start here and reach the bottom edge a sixth of the width apart. At width 300
    // the outermost end 500 from the middle, far outside the picture, so that lanes also cross its
    // sides.
    const QPointF Vanish(Area.center().x(), HorizonY);
    for (int I = -10; I <= 10; ++I)
        Painter.drawLine(Vanish, QPointF(Area.center().x() + I * Area.width() / 6, Area.bottom()));
    for (int I = 1; I <= 8; ++I) {
        // The power crowds the cross lines towards the horizon. With the horizon at 112 and the
        // bottom at 200, I = 4 gives T = 0.218 and Y = 131 instead of the halfway 156; I = 8 gives
        // the bottom edge itself.
        const double T = std::pow(I / 8.0, 2.2);
        const double Y = HorizonY + T * (Area.bottom() - HorizonY);
        Painter.drawLine(QPointF(Area.left(), Y), QPointF(Area.right(), Y));
    }
}

// Painted from back to front: sky, floor, glows and cubes, then the lettering.
QImage DrawSplash() {
    QImage Picture(300, 200, QImage::Format_RGB32);
    QPainter Painter(&Picture);
    Painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient Sky(0, 0, 0, 200);
    Sky.setColorAt(0, QColor(4, 6, 24));
    Sky.setColorAt(0.55, QColor(20, 10, 48));
    Sky.setColorAt(1, QColor(0, 0, 0));
    // Covers the whole picture, whose pixels are undefined until then.
    Painter.fillRect(Picture.rect(), Sky);
    DrawFloor(Painter, QRectF(0, 0, 300, 200), 112);

    const QColor Colours[] = {QColor(230, 40, 40),  QColor(40, 200, 90),  QColor(60, 110, 240),
                              QColor(240, 200, 30), QColor(200, 60, 220), QColor(30, 210, 220)};
    // A rising stair of notes, like cubes flying up from their lanes.
    for (int I = 0; I < 6; ++I) {
        const double X = 40 + I * 44;
        // Y grows downwards, so I * 6 lifts each cube while the sine bends the stair: the first
        // stands at 150, the last at about 130.
        const double Y = 150 - 14 * std::sin(I * 1.1) - I * 6;
        // Drawn before its cube and 14 lower, so that it shines out from underneath.
        DrawGlow(Painter, QPointF(X, Y + 14), 18,
                 QColor(Colours[I].red(), Colours[I].green(), Colours[I].blue(), 90));
        // The sizes repeat as 16, 19, 22, since I % 3 * 3 means (I % 3) * 3.
        DrawCube(Painter, QPointF(X, Y), 16 + I % 3 * 3, Colours[I]);
    }
    DrawGlow(Painter, QPointF(238, 46), 26, QColor(255, 150, 40, 200));

    QFont Title(QStringLiteral("DejaVu Sans"));
    // A size in pixels keeps the lettering in proportion to the picture, whatever resolution the
    // screen reports.
    Title.setPixelSize(58);
    Title.setItalic(true);
    Title.setBold(true);
    Painter.setFont(Title);
    // The dark copy goes first; the bright one lies 3 pixels further left and up, which leaves a
    // shadow.
    Painter.setPen(QColor(90, 0, 0));
    Painter.drawText(QRectF(22, 14, 260, 70), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Ruvo"));
    Painter.setPen(QColor(235, 30, 30));
    Painter.drawText(QRectF(19, 11, 260, 70), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Ruvo"));
    QFont Line(QStringLiteral("DejaVu Sans"));
    Line.setPixelSize(12);
    Painter.setFont(Line);
    Painter.setPen(QColor(200, 200, 220));
    Painter.drawText(QRectF(22, 78, 260, 18), Qt::AlignLeft,
                     QStringLiteral("MIDI songs in three dimensions"));
    return Picture;
}

QImage DrawAbout() {
    QImage Picture(257, 89, QImage::Format_RGB32);
    QPainter Painter(&Picture);
    Painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient Back(0, 0, 257, 0);
    Back.setColorAt(0, QColor(6, 6, 30));
    Back.setColorAt(1, QColor(30, 8, 40));
    Painter.fillRect(Picture.rect(), Back);
    DrawFloor(Painter, QRectF(0, 0, 257, 89), 52);
    QFont Title(QStringLiteral("DejaVu Sans"));
    Title.setPixelSize(40);
    Title.setItalic(true);
    Title.setBold(true);
    Painter.setFont(Title);
    Painter.setPen(QColor(235, 30, 30));
    Painter.drawText(QRectF(12, 4, 150, 56), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Ruvo"));
    const QColor Colours[] = {QColor(240, 200, 30), QColor(40, 200, 90), QColor(60, 110, 240)};
    for (int I = 0; I < 3; ++I) {
        // Each step goes 30 right and 12 up, and the cube sits 10 above the middle of its glow.
        DrawGlow(Painter, QPointF(170 + I * 30, 62 - I * 12), 14,
                 QColor(Colours[I].red(), Colours[I].green(), Colours[I].blue(), 100));
        DrawCube(Painter, QPointF(170 + I * 30, 52 - I * 12), 14, Colours[I]);
    }
    return Picture;
}

// The icon as the hicolor theme wants it: Folder/ruvo.svg and Folder/<N>x<N>/ruvo.png.
bool WriteIcons(const QString& Folder) {
    QFile Svg(Folder + QStringLiteral("/ruvo.svg"));
    // Opening a file creates no folder, so Folder has to exist already; only the size folders
    // below it are made here.
    if (!Svg.open(QIODevice::WriteOnly) || Svg.write(AppIconSvg().toUtf8()) < 0) return false;
    for (int Size : {16, 24, 32, 48, 64, 128, 256}) {
        // arg() replaces both markers, so 48 gives /48x48.
        const QString Sized = Folder + QStringLiteral("/%1x%1").arg(Size);
        // Each size is drawn from the shapes rather than scaled from a larger picture. mkpath also
        // succeeds when the folder is already there.
        if (!QDir().mkpath(Sized) || !DrawAppIcon(Size).save(Sized + QStringLiteral("/ruvo.png")))
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Needed before any text is drawn, as the fonts depend on it. It takes Qt's own options such
    // as -platform out of argc and argv, so the arguments are counted after it.
    QGuiApplication Application(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: ruvo-make-pictures <output folder> [<icon folder>]\n");
        return 1;
    }
    const QString Folder = QString::fromLocal8Bit(argv[1]);
    // Stops at the first failure, so no About picture is tried when the splash could not be
    // written.
    if (!WriteJpeg(DrawSplash(), Folder + QStringLiteral("/splash.jpg")) ||
        !WriteJpeg(DrawAbout(), Folder + QStringLiteral("/about.jpg"))) {
        std::fprintf(stderr, "ruvo-make-pictures: cannot write to %s\n", argv[1]);
        return 2;
    }
    if (argc == 3 && !WriteIcons(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "ruvo-make-pictures: cannot write to %s\n", argv[2]);
        return 2;
    }
    return 0;
}

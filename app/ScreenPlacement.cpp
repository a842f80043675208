#include "app/ScreenPlacement.h"

#include "app/WindowPlacement.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

namespace {

QScreen* ScreenOf(const QWidget& Window) {
    QScreen* Screen = Window.screen();
    return Screen ? Screen : QGuiApplication::primaryScreen();
}

}  // namespace

void CentreOnScreen(QWidget& Window) {
    const QScreen* Screen = ScreenOf(Window);
    if (!Screen) return;
    const QRect Area = Screen->availableGeometry();
    // On an area 1920 wide starting at 0, a window 648 wide goes to x = 636.
    Window.move(Area.x() + (Area.width() - Window.width()) / 2,
                Area.y() + (Area.height() - Window.height()) / 2);
}

void KeepOnScreen(QWidget& Window) {
    const QScreen* Screen = ScreenOf(Window);
    if (!Screen) return;
    const QRect Area = Screen->availableGeometry();
    // The frame around the new size: the window manager may not have caught up with it yet.
    const QSize Frame = Window.frameGeometry().size() - Window.geometry().size() + Window.size();
    const QPoint At = Window.frameGeometry().topLeft();
    const TScreenRect Placed = PlacedWithin({At.x(), At.y(), Frame.width(), Frame.height()},
                                            {Area.x(), Area.y(), Area.width(), Area.height()});
    // A top-level window's position is its frame's.
    if (Placed.X != At.x() || Placed.Y != At.y()) Window.move(Placed.X, Placed.Y);
}

bool FitsOnScreen(const QWidget& Window, int Width, int Height) {
    const QScreen* Screen = ScreenOf(Window);
    // With no screen to measure against, no size is refused.
    if (!Screen) return true;
    // The frame is known once the window manager has framed the window; before, it is none.
    const QSize Frame = Window.frameGeometry().size() - Window.geometry().size();
    const QRect Area = Screen->availableGeometry();
    return Width + Frame.width() <= Area.width() && Height + Frame.height() <= Area.height();
}

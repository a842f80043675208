/*
 * Switches a window in and out of full screen and keeps the menu tick, the Esc shortcut, the size
 * items and the mouse pointer in step. SetFullScreen asks for the change, and Follow then reads
 * the window's actual state and applies the rest. The event filter also calls Follow, so a switch
 * made by the window manager ends in the same place.
 */
#include "app/FullScreen.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QShortcut>
#include <QTimer>
#include <QWidget>

#include "app/ErrorGuard.h"

TFullScreen::TFullScreen(QWidget* Window, QMenu* Menu, QList<QAction*> WindowSizeItems)
    : QObject(Window), FWindow(Window), FWindowSizeItems(std::move(WindowSizeItems)) {
    Item = Menu->addAction(QStringLiteral("Full Screen"));
    Item->setObjectName(QStringLiteral("FullScreen1"));
    Item->setShortcut(Qt::Key_F11);
    Item->setCheckable(true);
    connect(Item, &QAction::triggered, this,
            [this](bool On) { Guarded(FWindow, [this, On] { SetFullScreen(On); }); });

    FEscape = new QShortcut(Qt::Key_Escape, Window);
    // Esc is claimed during full screen alone, which leaves the key to other widgets in a normal
    // window.
    FEscape->setEnabled(false);
    connect(FEscape, &QShortcut::activated, this,
            [this] { Guarded(FWindow, [this] { SetFullScreen(false); }); });

    FPointerTimer = new QTimer(this);
    FPointerTimer->setSingleShot(true);
    FPointerTimer->setInterval(PointerHideMs);
    connect(FPointerTimer, &QTimer::timeout, this, [this] { FWindow->setCursor(Qt::BlankCursor); });

    Window->installEventFilter(this);
}

void TFullScreen::SetFullScreen(bool On) {
    if (On == FWindow->isFullScreen()) return;
    if (On)
        FWindow->showFullScreen();
    else
        FWindow->showNormal();
    Follow();
}

bool TFullScreen::PointerHidden() const {
    return FWindow->cursor().shape() == Qt::BlankCursor;
}

void TFullScreen::Follow() {
    const bool On = FWindow->isFullScreen();
    // One switch can arrive twice, from SetFullScreen and from the state event; the second finds
    // nothing to do.
    if (On == FFollowing) return;
    FFollowing = On;
    Item->setChecked(On);
    FEscape->setEnabled(On);
    for (QAction* Size : FWindowSizeItems) Size->setEnabled(!On);
    if (On) {
        // Every move of the mouse over any of the program's windows brings the pointer back.
        qApp->installEventFilter(this);
        FPointerTimer->start();
    } else {
        // This leaves the filter set on the window in the constructor, so later state changes are
        // still seen.
        qApp->removeEventFilter(this);
        FPointerTimer->stop();
        FWindow->unsetCursor();
    }
}

bool TFullScreen::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::WindowStateChange && Watched == FWindow) Follow();
    if (Event->type() == QEvent::MouseMove && FFollowing) {
        if (PointerHidden()) FWindow->unsetCursor();
        // Starting a running timer begins its 2000 ms again: a move after 1500 ms puts the hiding
        // off to 3500 ms.
        FPointerTimer->start();
    }
    return QObject::eventFilter(Watched, Event);
}

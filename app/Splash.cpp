#include "app/AssetPath.h"
#include "app/Splash.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>

#include "app/ClickableLabel.h"
#include "app/ErrorGuard.h"
#include "app/JpegImage.h"
#include "app/ScreenPlacement.h"

TSplashScreen::TSplashScreen(QWidget* Parent)
    : QWidget(Parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("SplashScreen"));
    setWindowTitle(QStringLiteral(" "));
    // Only the main window's closing ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(308, 202);
    setAutoFillBackground(true);
    QPalette Colours = palette();
    Colours.setColor(QPalette::Window, Qt::black);
    setPalette(Colours);

    Image1 = new TClickableLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(4, 1, 300, 200);
    Image1->setScaledContents(true);
    Image1->setPixmap(QPixmap::fromImage(
        LoadJpegImage(AssetPath(QStringLiteral("splash.jpg")))));
    connect(Image1, &TClickableLabel::Clicked, this,
            [this] { Guarded(this, [this] { Image1Click(); }); });

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(7000);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, [this] { Guarded(this, [this] { Timer1Timer(); }); });
    Timer1->start();
}

void TSplashScreen::Timer1Timer() {
    hide();
}

void TSplashScreen::Image1Click() {
    hide();
}

void TSplashScreen::ShowNow() {
    CentreOnScreen(*this);
    // Always on top, it would cover the first dialog (the open dialog's file list): any
    // dialog that opens hides it.
    QCoreApplication::instance()->installEventFilter(this);
    show();
    raise();
    repaint();
    // Let the window system map and draw it before the main window is built.
    QCoreApplication::processEvents();
}

bool TSplashScreen::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::Show && qobject_cast<QDialog*>(Watched)) hide();
    return QWidget::eventFilter(Watched, Event);
}

void TSplashScreen::hideEvent(QHideEvent* Event) {
    QCoreApplication::instance()->removeEventFilter(this);
    QWidget::hideEvent(Event);
}

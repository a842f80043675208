#pragma once

#include <QWidget>

class QTimer;
class TClickableLabel;

// The start-up picture: borderless, on top, gone after 7 seconds or a click on the picture.
// It never blocks the main window.
class TSplashScreen : public QWidget {
    Q_OBJECT

public:
    explicit TSplashScreen(QWidget* Parent = nullptr);

    TClickableLabel* Image1;
    QTimer* Timer1;

    void Timer1Timer();
    void Image1Click();

    // Shows the splash centred on the screen and paints it before returning.
    void ShowNow();
};

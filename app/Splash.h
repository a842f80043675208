#pragma once

#include <QWidget>

class QTimer;
class TClickableLabel;

// The start-up picture: borderless, on top, gone after 7 seconds, a click on the picture or
// the first dialog that opens. It never blocks the main window.
class TSplashScreen : public QWidget {
    Q_OBJECT

public:
    explicit TSplashScreen(QWidget* Parent = nullptr);

    TClickableLabel* Image1;
    QTimer* Timer1;

    void Timer1Timer();
    void Image1Click();

    // Shows the splash centred on the screen and paints it before returning. From then on
    // the first dialog that opens hides it.
    void ShowNow();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;
};

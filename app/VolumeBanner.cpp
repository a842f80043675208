/*
 * Shows a short text across the top of the parent and hides it again by a single-shot timer;
 * ShowVolume only words the text and leaves the rest to ShowText.
 */
#include "app/VolumeBanner.h"

#include <QTimer>
#include <cmath>

TVolumeBanner::TVolumeBanner(QWidget* Parent) : QLabel(Parent), FHide(new QTimer(this)) {
    setObjectName(QStringLiteral("VolumeBanner1"));
    setAlignment(Qt::AlignCenter);
    // Looks like the title banner: black strip, red italic text.
    setAutoFillBackground(true);
    QPalette Colours = palette();
    Colours.setColor(QPalette::Window, Qt::black);
    Colours.setColor(QPalette::WindowText, Qt::red);
    setPalette(Colours);
    QFont Font(QStringLiteral("Sans Serif"));
    Font.setPixelSize(31);
    Font.setItalic(true);
    setFont(Font);
    FHide->setSingleShot(true);
    FHide->setInterval(kShownMs);
    connect(FHide, &QTimer::timeout, this, &QWidget::hide);
    hide();
}

void TVolumeBanner::ShowVolume(double Db) {
    // Rounded before the sign is chosen: 2.34 gives +2.3, while -0.04 gives negative zero, which
    // equals 0 and shows as 0 dB.
    const double Shown = std::round(Db * 10) / 10;
    ShowText(Shown == 0 ? QStringLiteral("Volume 0 dB")
                        : QStringLiteral("Volume %1%2 dB")
                              .arg(Shown > 0 ? QStringLiteral("+") : QString())
                              .arg(Shown));
}

void TVolumeBanner::ShowText(const QString& Text) {
    setText(Text);
    if (parentWidget()) setGeometry(0, 0, parentWidget()->width(), 41);
    show();
    raise();
    // Starting a running timer restarts it, so each change gets the full time.
    FHide->start();
}

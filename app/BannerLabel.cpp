#include "app/BannerLabel.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int kSmallestPixels = 8;  // still legible

}  // namespace

TBannerLabel::TBannerLabel(QWidget* Parent) : QLabel(Parent) {
    // The text fits the banner, never the banner the text: a long one must not widen the window.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

TBannerLabel::TFit TBannerLabel::Fitted() const {
    const QRect Room = contentsRect();
    const int Largest = font().pixelSize() > 0 ? font().pixelSize() : 31;
    // Whole words first; a word too long for the banner (a file name) may break anywhere.
    for (const int Wrap : {int(Qt::TextWordWrap), int(Qt::TextWrapAnywhere)}) {
        const int Flags = int(Qt::AlignCenter) | Wrap;
        for (int Pixels = Largest; Pixels >= kSmallestPixels; --Pixels) {
            QFont Font = font();
            Font.setPixelSize(Pixels);
            if (Room.contains(QFontMetrics(Font).boundingRect(Room, Flags, text())))
                return {Font, Flags};
        }
    }
    QFont Font = font();
    Font.setPixelSize(kSmallestPixels);
    return {Font, int(Qt::AlignCenter) | int(Qt::TextWrapAnywhere)};
}

void TBannerLabel::paintEvent(QPaintEvent*) {
    const TFit Fit = Fitted();
    QPainter Painter(this);
    Painter.setFont(Fit.Font);
    Painter.setPen(palette().color(QPalette::WindowText));
    Painter.drawText(contentsRect(), Fit.Flags, text());
}

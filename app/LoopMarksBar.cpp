/*
 * Draws the loop's start and end over the seek bar as a child widget that follows the bar's size.
 * SetMarks stores the times and asks for a repaint, in which XOf turns them into pixels.
 */
#include "app/LoopMarksBar.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>

TLoopMarksBar::TLoopMarksBar(QWidget* SeekBar) : QWidget(SeekBar) {
    setObjectName(QStringLiteral("LoopMarks1"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(SeekBar->rect());
    SeekBar->installEventFilter(this);
    hide();
}

int TLoopMarksBar::XOf(int32_t Ms, int32_t LengthMs, int Width) {
    if (LengthMs <= 0) return 0;
    // For 120000 ms on 400 pixels, 30000 gives 100, and the song's end gives 400, held to 399. The
    // product needs 64 bits: 3600000 ms times 1000 pixels exceeds 32.
    return int(std::clamp<int64_t>(int64_t(Ms) * Width / LengthMs, 0, Width - 1));
}

void TLoopMarksBar::SetMarks(std::optional<int32_t> StartMs, std::optional<int32_t> EndMs,
                             int32_t LengthMs) {
    FStart = StartMs;
    FEnd = EndMs;
    FLength = LengthMs;
    setVisible(FStart || FEnd);
    raise();
    update();
}

bool TLoopMarksBar::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == parentWidget() && Event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(Watched, Event);
}

void TLoopMarksBar::paintEvent(QPaintEvent*) {
    QPainter Painter(this);
    // With an end but no start, the shading begins at the left edge.
    const int A = XOf(FStart.value_or(0), FLength, width());
    if (FEnd) {
        const int B = XOf(*FEnd, FLength, width());
        Painter.fillRect(A, 0, B - A, height(), QColor(255, 200, 0, 70));
        Painter.fillRect(B - 1, 0, 3, height(), QColor(220, 120, 0));
    }
    if (FStart) Painter.fillRect(A - 1, 0, 3, height(), QColor(220, 120, 0));
}

#pragma once

#include <QWidget>
#include <cstdint>
#include <optional>

// The loop's marks over the seek bar: a line at A and at B, the passage between them shaded.
// Lets every press through to the bar underneath.
class TLoopMarksBar : public QWidget {
    Q_OBJECT

public:
    explicit TLoopMarksBar(QWidget* SeekBar);
    void SetMarks(std::optional<int32_t> StartMs, std::optional<int32_t> EndMs, int32_t LengthMs);
    // Where Ms falls on a bar Width pixels wide, for a song LengthMs long.
    static int XOf(int32_t Ms, int32_t LengthMs, int Width);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;

private:
    std::optional<int32_t> FStart, FEnd;
    int32_t FLength = 0;
};

#pragma once

#include <QLabel>

// A label that reports a left click, for pictures and links that act on OnClick.
class TClickableLabel : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;

signals:
    void Clicked();

protected:
    void mousePressEvent(QMouseEvent* Event) override;
};

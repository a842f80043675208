#pragma once

#include <QFont>
#include <QLabel>

// The title banner's label: its text centred in the label's font (31 pixels) when it fits on
// one line; a longer text wraps, and shrinks until it fits the banner, so that a long message
// is never cut off at both sides.
class TBannerLabel : public QLabel {
    Q_OBJECT

public:
    explicit TBannerLabel(QWidget* Parent);
    // The font the text is drawn in now.
    QFont FittedFont() const { return Fitted().Font; }

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    struct TFit {
        QFont Font;
        int Flags;
    };
    TFit Fitted() const;
};

#pragma once

#include <QLabel>

class QTimer;

// The volume (and the player's other settings), shown for a moment across the top of the window where the title banner goes,
// over whatever is there, without touching the title banner itself.
class TVolumeBanner : public QLabel {
    Q_OBJECT

public:
    explicit TVolumeBanner(QWidget* Parent);
    void ShowVolume(double Db);
    // Any other setting the user just changed (the speed, the loop), shown the same way.
    void ShowText(const QString& Text);

    static constexpr int kShownMs = 1500;

private:
    QTimer* FHide;
};

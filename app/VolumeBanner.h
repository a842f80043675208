#pragma once

#include <QLabel>

class QTimer;

// The volume, shown for a moment across the top of the window where the title banner goes,
// over whatever is there, without touching the title banner itself.
class TVolumeBanner : public QLabel {
    Q_OBJECT

public:
    explicit TVolumeBanner(QWidget* Parent);
    void ShowVolume(double Db);

    static constexpr int kShownMs = 1500;

private:
    QTimer* FHide;
};

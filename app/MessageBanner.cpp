/*
 * Puts a message in a label, shows its panel, and lets a one-shot timer put back the text and
 * visibility saved beforehand.
 */
#include "app/MessageBanner.h"

#include <QLabel>
#include <QTimer>

namespace {

constexpr int kBannerMessageMs = 5000;

}  // namespace

TTimedBanner::TTimedBanner(QWidget& Panel, QLabel& Label)
    : QObject(&Panel), FPanel(Panel), FLabel(Label) {}

void TTimedBanner::ShowMessage(const QString& Message) {
    const QString Before = FLabel.text();
    const bool WasVisible = FPanel.isVisible();
    FLabel.setText(Message);
    FPanel.setVisible(true);
    // With this as context, Qt drops the pending call once the banner object is destroyed.
    QTimer::singleShot(kBannerMessageMs, this, [this, Message, Before, WasVisible] {
        if (FLabel.text() != Message) return;
        FLabel.setText(Before);
        FPanel.setVisible(WasVisible);
    });
}

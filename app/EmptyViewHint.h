#pragma once

#include <QLabel>

// One quiet line over the empty view until the first song is opened: how to open one. A
// widget of its own above the view, never part of the scene.
class TEmptyViewHint : public QLabel {
    Q_OBJECT

public:
    explicit TEmptyViewHint(QWidget* View);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
};

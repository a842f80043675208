/*
 * Turns a left press, not the release, into Clicked; other buttons keep QLabel's handling.
 */
#include "app/ClickableLabel.h"

#include <QMouseEvent>

void TClickableLabel::mousePressEvent(QMouseEvent* Event) {
    if (Event->button() == Qt::LeftButton) {
        Event->accept();
        emit Clicked();
        return;
    }
    QLabel::mousePressEvent(Event);
}

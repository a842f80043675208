/*
 * Translates a Qt mouse event into the button, the shift-state set and the whole-pixel position
 * that the seek bar's handler tests.
 */
#include "app/MousePress.h"

#include <QMouseEvent>

TMousePress MousePressOf(const QMouseEvent& Event) {
    TMousePress Press{};
    switch (Event.button()) {
        case Qt::LeftButton:
            Press.Button = TMouseButton::mbLeft;
            break;
        case Qt::RightButton:
            Press.Button = TMouseButton::mbRight;
            break;
        default:
            Press.Button = TMouseButton::mbMiddle;
            break;
    }
    // The event's own button is added because Qt leaves it out of buttons() on a release.
    const Qt::MouseButtons Buttons = Event.buttons() | Event.button();
    const Qt::KeyboardModifiers Keys = Event.modifiers();
    TShiftState Shift = 0;
    if (Keys & Qt::ShiftModifier) Shift |= ssShift;
    if (Keys & Qt::AltModifier) Shift |= ssAlt;
    if (Keys & Qt::ControlModifier) Shift |= ssCtrl;
    if (Buttons & Qt::LeftButton) Shift |= ssLeft;
    if (Buttons & Qt::RightButton) Shift |= ssRight;
    // Any button besides left and right sets this one bit.
    if (Buttons & ~(Qt::LeftButton | Qt::RightButton)) Shift |= ssMiddle;
    if (Event.type() == QEvent::MouseButtonDblClick) Shift |= ssDouble;
    Press.Shift = Shift;
    // The cast drops the fraction: 12.7 becomes 12.
    Press.X = static_cast<int32_t>(Event.position().x());
    Press.Y = static_cast<int32_t>(Event.position().y());
    return Press;
}

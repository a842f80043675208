#pragma once

#include <cstdint>

#include "control/PlaybackControl.h"

class QMouseEvent;

// A mouse press in the terms the seek bar's handler tests: the button, and the buttons, keys
// and double-click mark held, as one set.
struct TMousePress {
    TMouseButton Button;
    TShiftState Shift;
    int32_t X;
    int32_t Y;
};

// Buttons other than left and right count as the middle one: all the seek bar ignores.
TMousePress MousePressOf(const QMouseEvent& Event);

#pragma once

class QWidget;

// Moves a top-level window so that it stands in the middle of its screen's available area.
void CentreOnScreen(QWidget& Window);

// Moves a top-level window back inside its screen's available area, window manager's frame
// included, when it sticks out.
void KeepOnScreen(QWidget& Window);

// Whether the window, grown to Width x Height with its window manager's frame around it,
// still fits its screen's available area.
bool FitsOnScreen(const QWidget& Window, int Width, int Height);

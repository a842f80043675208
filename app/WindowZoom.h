#pragma once

// The View menu's window-size arithmetic, kept apart from the window so it can be checked
// exactly. Sizes are the main window's outer size in pixels.

constexpr int DefaultOuterWidth = 648;
constexpr int DefaultOuterHeight = 526;

// Zoom Out enlarges only below this width, Zoom In shrinks only above the other one; the
// limit is tested before scaling, so one step may pass it.
constexpr int ZoomOutWidthLimit = 1200;
constexpr int ZoomInWidthLimit = 200;

inline bool CanZoomOut(int OuterWidth) {
    return OuterWidth < ZoomOutWidthLimit;
}
inline bool CanZoomIn(int OuterWidth) {
    return OuterWidth > ZoomInWidthLimit;
}

// round(Size x 1.2) and round(Size / 1.2) in extended precision, ties to even.
int ZoomedOutSize(int Size);
int ZoomedInSize(int Size);

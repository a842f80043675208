#pragma once

// A rectangle of the screen in pixels: top-left corner and size.
struct TScreenRect {
    int X = 0, Y = 0, Width = 0, Height = 0;
};

// Frame moved as little as it takes to lie within Area. A frame larger than the area keeps its
// top-left corner in it, where the close button of a window that is too large is still in reach
// of the title bar.
TScreenRect PlacedWithin(TScreenRect Frame, const TScreenRect& Area);

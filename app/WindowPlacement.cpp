/*
 * Fits a frame into an area, treating each axis alone.
 */
#include "app/WindowPlacement.h"

#include <algorithm>

namespace {

int PlacedAlong(int At, int Size, int AreaAt, int AreaSize) {
    // In an area from 0 to 1920, size 300 at 1800 moves to 1620; size 2000 gives -80, which max
    // raises to 0.
    return std::max(std::min(At, AreaAt + AreaSize - Size), AreaAt);
}

}  // namespace

TScreenRect PlacedWithin(TScreenRect Frame, const TScreenRect& Area) {
    Frame.X = PlacedAlong(Frame.X, Frame.Width, Area.X, Area.Width);
    Frame.Y = PlacedAlong(Frame.Y, Frame.Height, Area.Y, Area.Height);
    return Frame;
}

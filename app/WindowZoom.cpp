#include "app/WindowZoom.h"

#include <cmath>

namespace {
// Held at extended precision on purpose: the results of the size table depend on it.
constexpr long double ZoomFactor = 1.2L;
}  // namespace

int ZoomedOutSize(int Size) {
    return static_cast<int>(std::llrint(static_cast<long double>(Size) * ZoomFactor));
}

int ZoomedInSize(int Size) {
    return static_cast<int>(std::llrint(static_cast<long double>(Size) / ZoomFactor));
}

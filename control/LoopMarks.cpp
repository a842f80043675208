#include "control/LoopMarks.h"

void TLoopMarks::SetStart(int32_t Ms) {
    FStart = Ms;
    if (FEnd && *FEnd < Ms + kShortestLoopMs) FEnd.reset();
}

bool TLoopMarks::SetEnd(int32_t Ms) {
    if (Ms < FStart.value_or(0) + kShortestLoopMs) return false;
    FEnd = Ms;
    return true;
}

std::optional<TLoopSpan> TLoopMarks::Span() const {
    if (!FEnd) return std::nullopt;
    return TLoopSpan{FStart.value_or(0), *FEnd};
}

#pragma once

#include <cstdint>
#include <optional>

#include "control/Sequencer.h"

// Loop Start (A) and Loop End (B) as the user sets them. The loop is there once both are, B at
// least kShortestLoopMs after A: an end at or before the start is refused, a start at or after
// the end drops the end. A missing start is the song's start.
class TLoopMarks {
public:
    static constexpr int32_t kShortestLoopMs = 100;

    void SetStart(int32_t Ms);
    // False when refused (too close to, or before, the start).
    bool SetEnd(int32_t Ms);
    void Clear() { FStart.reset(), FEnd.reset(); }

    std::optional<int32_t> Start() const { return FStart; }
    std::optional<int32_t> End() const { return FEnd; }
    std::optional<TLoopSpan> Span() const;

private:
    std::optional<int32_t> FStart, FEnd;
};

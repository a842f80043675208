#pragma once

#include <cstdint>
#include <string>

// The division word of a file's header, as it times the ticks. With the top bit clear it is
// ticks per quarter note, and set-tempo events give the quarter's length. With it set it is
// SMPTE time code: the high byte is minus the frames per second (-24, -25, -29 for 29.97 drop
// frame, -30), the low byte the ticks per frame, and a tick lasts 1 / (frames per second x
// ticks per frame) s whatever the tempo events say.
class TTimeDivision {
public:
    explicit TTimeDivision(int32_t Word) : Word(Word) {}

    bool IsTimeCode() const { return (Word & 0x8000) != 0; }
    // Minus the frames per second of a time code division (-29 for 29.97).
    int32_t FramesCode() const { return int32_t(int8_t(uint8_t(Word >> 8))); }
    int32_t TicksPerFrame() const { return Word & 0xFF; }

    // Whether ticks have a length: a positive number of ticks per quarter, or a time code of a
    // known frame rate and at least one tick per frame.
    bool GivesTime() const {
        if (!IsTimeCode()) return Word > 0;
        const int32_t F = FramesCode();
        return (F == -24 || F == -25 || F == -29 || F == -30) && TicksPerFrame() > 0;
    }

    // Ticks per minute at a tempo of UsPerQuarter (not 0); time code ignores the tempo. Formed
    // in extended precision, B x Q with B = 60000000 / UsPerQuarter for ticks per quarter.
    long double TicksPerMinute(uint32_t UsPerQuarter) const {
        if (!IsTimeCode()) {
            const long double B = 60000000.0L / static_cast<long double>(UsPerQuarter);
            return B * static_cast<long double>(Word);
        }
        // 29.97 frames per second are exactly 30000 / 1001.
        const long double Fps =
            FramesCode() == -29 ? 30000.0L / 1001.0L : static_cast<long double>(-FramesCode());
        return 60.0L * Fps * static_cast<long double>(TicksPerFrame());
    }

    // As people write it: "480", or "-25x40" for 25 frames per second of 40 ticks.
    std::string Text() const {
        if (!IsTimeCode()) return std::to_string(Word);
        return std::to_string(FramesCode()) + "x" + std::to_string(TicksPerFrame());
    }

private:
    int32_t Word;
};

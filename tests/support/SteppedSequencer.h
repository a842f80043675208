#pragma once

#include <cstdint>
#include <string>

#include "control/Sequencer.h"

// A sequencer that moves on 100 ms each time its position is read: every tick of the frame
// clock is one step of the song. For timing the clock without sound.
class TSteppedSequencer : public TSequencer {
public:
    void Open(const std::string&) override {}
    void SetTimeFormatMilliseconds() override {}
    void Play() override {}
    void Stop() override {}
    int32_t Position() override { return Pos += 100; }
    void SetPosition(int32_t Ms) override { Pos = Ms; }
    void Rewind() override { Pos = 0; }
    int32_t Length() override { return Len; }
    bool IsOpen() const override { return true; }
    int32_t Pos = 0, Len = 0;
};

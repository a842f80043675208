#pragma once

#include <cstdint>
#include <optional>

class TSequencer;
class TVisualStage;
class TPlaybackView;
struct TSongState;

// The tick handler of Timer1: follows the sequencer's position in steps of 100 ms, hands every
// note that is due to the active visualisation, animates it, and resets the timeline half a
// second after the end of the song. Does not draw; the viewer repaints after the tick.
class TFrameClock {
public:
    TFrameClock(TSongState& Song, TSequencer& MediaPlayer1, TVisualStage& Stage,
                TPlaybackView& View);

    void Ontimer();

private:
    TSongState& Song;
    TSequencer& MediaPlayer1;
    TVisualStage& Stage;
    TPlaybackView& View;
    std::optional<int32_t> FShownSecond;  // the previous tick's whole second of song time
};

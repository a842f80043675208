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

    // Pictures later (positive) or earlier than the sound by Ms, for outputs that delay the
    // sound on their own (a headset's radio link); 0 shows them as the sequencer plays.
    void SetPictureOffset(int32_t Ms) { FPictureOffset = Ms; }
    int32_t PictureOffset() const { return FPictureOffset; }
    // At the song's end, play it again from the start instead of stopping.
    void SetRepeatSong(bool Repeat) { FRepeatSong = Repeat; }
    bool RepeatSong() const { return FRepeatSong; }

private:
    // The sequencer jumped back to the loop's start: the notes from there are due again.
    void FollowLoopJump();
    void EndOfSong();

    TSongState& Song;
    TSequencer& MediaPlayer1;
    TVisualStage& Stage;
    TPlaybackView& View;
    std::optional<int32_t> FShownSecond;  // the previous tick's whole second of song time
    int32_t FPictureOffset = 0;
    bool FRepeatSong = false;
    uint32_t FLoopJumps = 0;  // the sequencer's count last seen
    int32_t FFreeRunCarry = 0;  // song time short of a whole step while running free
};

#include "control/FrameClock.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "control/PlaybackView.h"
#include "control/PlayerSpeed.h"
#include "control/Sequencer.h"
#include "timeline/SongState.h"
#include "control/VisualStage.h"

namespace {

// LastNote, but never past the entries the table really holds.
int32_t LastReadable(const TSongState& Song) {
    return std::min<int64_t>(Song.LastNote, int64_t(Song.NoteTable.size()) - 1);
}

}  // namespace

TFrameClock::TFrameClock(TSongState& Song, TSequencer& MediaPlayer1, TVisualStage& Stage,
                         TPlaybackView& View)
    : Song(Song), MediaPlayer1(MediaPlayer1), Stage(Stage), View(View) {}

void TFrameClock::Ontimer() {
    const int32_t Last = LastReadable(Song);
    // Every test below reads the length afresh; the products are taken in 64 bits so that a
    // length near the 32-bit limit cannot overflow.

    // The seek bar shows the time of the previous tick, moving once for each whole second that
    // time has passed: under load ticks step 200 ms and may never land on one. A length of 0
    // gives no per cent, so the bar is left as it is.
    const int32_t Second = Song.SongTime / 1000;
    const bool NewSecond = FShownSecond ? Second != *FShownSecond : Song.SongTime % 1000 == 0;
    FShownSecond = Second;
    if (View.SeekBarVisible() && NewSecond) {
        const int32_t Length = MediaPlayer1.Length();
        if (Length != 0) View.SetSeekBarPosition(int32_t(int64_t(Song.SongTime) * 100 / Length));
    }

    const int32_t Speed = MediaPlayer1.Speed();
    const bool Looping = MediaPlayer1.Loop().has_value();
    if (const uint32_t Jumps = MediaPlayer1.LoopJumps(); Jumps != FLoopJumps) {
        FLoopJumps = Jumps;
        if (Looping) FollowLoopJump();
    }

    // Follow the sequencer until the last note has gone out (or while a loop brings notes
    // back), so that it is not late under load; from then on run free so the song's tail plays
    // out in whole ticks, of song time at its speed.
    if (Song.NoteCursor <= Song.LastNote || Looping) {
        // The offset is real time, which the speed stretches into song time.
        const int64_t Shift = int64_t(FPictureOffset) * Speed / 100 + RoundingShiftMs(Speed);
        const long double Tenths =
            static_cast<long double>(int64_t(MediaPlayer1.Position()) - Shift) / 100.0L;
        Song.SongTime = 100 * int32_t(std::nearbyintl(Tenths));  // ties to even: 250 -> 200
    } else {
        FFreeRunCarry += Speed;
        Song.SongTime += 100 * (FFreeRunCarry / 100);
        FFreeRunCarry %= 100;
    }

    // Notes two steps or more behind (a stall, a seek) are dropped unseen; one step of grace
    // keeps the notes that the position's rounding, the first tick after Play or a seek's
    // target would otherwise lose. Those go out with this tick's notes, at most a step late.
    const int32_t Grace = CatchUpGraceMs(Speed);
    while (Song.NoteCursor <= Last &&
           int64_t(Song.NoteTable[Song.NoteCursor].StartTime) + Grace <= Song.SongTime)
        ++Song.NoteCursor;

    if (int64_t(Song.SongTime) - 50 < MediaPlayer1.Length() && Song.NoteCursor <= Last) {
        while (Song.NoteCursor <= Last &&
               Song.NoteTable[Song.NoteCursor].StartTime <= Song.SongTime) {
            Stage.PlayNote(Song.VisualMode, Song.NoteTable[Song.NoteCursor]);
            ++Song.NoteCursor;
        }
    }

    if (Song.SongTime < int64_t(MediaPlayer1.Length()) + 500 && Song.VisualMode >= 1 &&
        Song.VisualMode <= 3)
        Stage.AnimateFrame(Song.VisualMode);

    // The flare finishes its last frame even in the tick that ends the song.
    if (Song.VisualMode == 4) Stage.AnimateFrame(4);

    if (Song.SongTime >= int64_t(MediaPlayer1.Length()) + 500) EndOfSong();
}

void TFrameClock::FollowLoopJump() {
    const int32_t Last = LastReadable(Song);
    const int32_t Start = MediaPlayer1.Loop()->StartMs;
    const int32_t From = 100 * int32_t(std::nearbyintl(static_cast<long double>(Start) / 100.0L));
    const auto Begin = Song.NoteTable.begin();
    Song.NoteCursor = int32_t(std::lower_bound(Begin, Begin + (Last + 1), From,
                                               [](const auto& Note, int32_t T) {
                                                   return Note.StartTime < T;
                                               }) -
                              Begin);
}

void TFrameClock::EndOfSong() {
    if (FRepeatSong) {
        // Again from the start, with the pictures' timeline reset as at the end.
        MediaPlayer1.Rewind();
        Song.SongTime = 0;
        Song.NoteCursor = 0;
        FFreeRunCarry = 0;
        Stage.ResetTimeline();
        MediaPlayer1.Play();
        return;
    }
    View.SetTimerEnabled(false);
    MediaPlayer1.Rewind();
    Song.SongTime = 0;
    Song.NoteCursor = 0;
    FFreeRunCarry = 0;
    Stage.ResetTimeline();
    View.SetPlayEnabled(true);
    View.SetRewindEnabled(false);
    View.SetStopEnabled(false);
    View.SetBannerVisible(true);
}

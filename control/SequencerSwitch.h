#pragma once

#include <string>

#include "control/Sequencer.h"
#include "midi/MidiFile.h"

// The sequencer that playback control and the frame clock drive: the built-in one, or another
// put in its place (an external synthesizer). A switch carries the open song over, stopped,
// at the position it had, from the song as it was loaded: the file is never read again, so a
// song moved or changed on disk since plays on as its note table shows it.
class TSequencerSwitch : public TSequencer {
public:
    explicit TSequencerSwitch(TSequencer& BuiltIn) : FBuiltIn(BuiltIn), FActive(&BuiltIn) {}

    // Target nullptr is the built-in sequencer. Stops the song and opens it in the target at
    // the same position, speed and loop; on an error the active sequencer stays, stopped.
    void Use(TSequencer* Target);
    // Back to the built-in sequencer without carrying the song over (before Target goes).
    void Detach() { FActive = &FBuiltIn; }
    TSequencer& Active() const { return *FActive; }

    // Reads the file once, into a song of the switch's own.
    void Open(const std::string& FileName) override;
    // Loaded must stay unchanged while it is the open song (until the next open).
    void OpenLoaded(const std::string& FileName, const TMidiFile& Loaded) override;
    void SetTimeFormatMilliseconds() override { FActive->SetTimeFormatMilliseconds(); }
    void Play() override { FActive->Play(); }
    void Stop() override { FActive->Stop(); }
    int32_t Position() override { return FActive->Position(); }
    void SetPosition(int32_t Ms) override { FActive->SetPosition(Ms); }
    void Rewind() override { FActive->Rewind(); }
    int32_t Length() override { return FActive->Length(); }
    bool IsOpen() const override { return FActive->IsOpen(); }
    void SetSpeed(int32_t Percent) override { FActive->SetSpeed(Percent); }
    int32_t Speed() const override { return FActive->Speed(); }
    void SetLoop(std::optional<TLoopSpan> Loop) override { FActive->SetLoop(Loop); }
    std::optional<TLoopSpan> Loop() const override { return FActive->Loop(); }
    uint32_t LoopJumps() const override { return FActive->LoopJumps(); }
    // Kept for whichever sequencer plays.
    void SetLaneFilter(std::shared_ptr<const TLaneFilter> Filter) override;

private:
    TSequencer& FBuiltIn;
    TSequencer* FActive;
    // Of the song the active sequencer holds; FLoaded is null while it holds none.
    std::string FFileName;
    const TMidiFile* FLoaded = nullptr;
    TMidiFile FOwnSong;  // what Open read
    std::shared_ptr<const TLaneFilter> FFilter;
};

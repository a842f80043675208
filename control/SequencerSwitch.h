#pragma once

#include <string>

#include "control/Sequencer.h"

// The sequencer that playback control and the frame clock drive: the built-in one, or another
// put in its place (an external synthesizer). A switch carries the open song over, stopped,
// at the position it had.
class TSequencerSwitch : public TSequencer {
public:
    explicit TSequencerSwitch(TSequencer& BuiltIn) : FBuiltIn(BuiltIn), FActive(&BuiltIn) {}

    // Target nullptr is the built-in sequencer. Stops the song and opens it in the target at
    // the same position; on an error the active sequencer stays, stopped.
    void Use(TSequencer* Target);
    // Back to the built-in sequencer without carrying the song over (before Target goes).
    void Detach() { FActive = &FBuiltIn; }
    TSequencer& Active() const { return *FActive; }

    void Open(const std::string& FileName) override;
    void OpenLoaded(const std::string& FileName, const TMidiFile& Loaded) override;
    void SetTimeFormatMilliseconds() override { FActive->SetTimeFormatMilliseconds(); }
    void Play() override { FActive->Play(); }
    void Stop() override { FActive->Stop(); }
    int32_t Position() override { return FActive->Position(); }
    void SetPosition(int32_t Ms) override { FActive->SetPosition(Ms); }
    void Rewind() override { FActive->Rewind(); }
    int32_t Length() override { return FActive->Length(); }
    bool IsOpen() const override { return FActive->IsOpen(); }
    // Kept for whichever sequencer plays.
    void SetLaneFilter(std::shared_ptr<const TLaneFilter> Filter) override;

private:
    TSequencer& FBuiltIn;
    TSequencer* FActive;
    std::string FFileName;  // of the song the active sequencer holds
    std::shared_ptr<const TLaneFilter> FFilter;
};

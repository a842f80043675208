#pragma once

#include "control/VisualStage.h"
#include "timeline/LaneSwitches.h"

// The visual stage with the notes of silent lanes held back: a muted lane makes no pictures.
// Everything else goes through as it comes.
class TMutedStage : public TVisualStage {
public:
    TMutedStage(TVisualStage& Inner, const TLaneSwitches& Switches)
        : FInner(Inner), FSwitches(Switches) {}

    void PlayNote(int32_t Mode, const TNoteEntry& Entry) override {
        if (FSwitches.Audible(Entry.Lane)) FInner.PlayNote(Mode, Entry);
    }
    void AnimateFrame(int32_t Mode) override { FInner.AnimateFrame(Mode); }
    void ResetTimeline() override { FInner.ResetTimeline(); }
    void ClearScene() override { FInner.ClearScene(); }
    void EnterMode(int32_t Mode) override { FInner.EnterMode(Mode); }

private:
    TVisualStage& FInner;
    const TLaneSwitches& FSwitches;
};

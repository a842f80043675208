#pragma once

#include <vector>

#include "schedule/EventScheduler.h"

struct _fluid_synth_t;

// Plays one channel message on the synthesizer at once.
void SendToSynth(_fluid_synth_t* Synth, const TScheduledEvent& E);
// System reset (which also silences every voice), then Messages: the channel state of the
// song at a point, as RestoreMessages prepares it.
void RestoreSynth(_fluid_synth_t* Synth, const std::vector<TScheduledEvent>& Messages);

// The scheduler's output into FluidSynth: one audio block's buffers as a driver hands them.
class TSynthOutput : public TScheduleOutput {
public:
    TSynthOutput(_fluid_synth_t* Synth, int NOut, float** Out);
    void Send(const TScheduledEvent& E) override { SendToSynth(FSynth, E); }
    void Render(int From, int Frames) override;
    void End() override;

private:
    _fluid_synth_t* const FSynth;
    const int FNOut;
    float** const FOut;
};

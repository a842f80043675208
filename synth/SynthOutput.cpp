/*
 * Translates channel messages into FluidSynth calls and renders audio in pieces of a driver's
 * block. SendToSynth decodes the status byte for both TSynthOutput::Send and RestoreSynth, which
 * resets the channels before replaying messages in their given order. Render starts at a frame
 * offset, so a message sent between two pieces acts on the later one.
 */
#include "synth/SynthOutput.h"

#include <fluidsynth.h>

#include <algorithm>

namespace {
constexpr int kMaxBuffers = 32;  // output and effect buffers a driver may hand us
}

void SendToSynth(fluid_synth_t* Synth, const TScheduledEvent& E) {
    const int Channel = E.Status & 0x0F;
    switch (E.Status & 0xF0) {
        case 0x80:
            fluid_synth_noteoff(Synth, Channel, E.Data1);
            break;
        case 0x90:
            if (E.Data2 == 0)
                fluid_synth_noteoff(Synth, Channel, E.Data1);
            else
                fluid_synth_noteon(Synth, Channel, E.Data1, E.Data2);
            break;
        case 0xA0:
            fluid_synth_key_pressure(Synth, Channel, E.Data1, E.Data2);
            break;
        case 0xB0:
            fluid_synth_cc(Synth, Channel, E.Data1, E.Data2);
            break;
        case 0xC0:
            fluid_synth_program_change(Synth, Channel, E.Data1);
            break;
        case 0xD0:
            fluid_synth_channel_pressure(Synth, Channel, E.Data1);
            break;
        case 0xE0:
            // Data1 holds the low seven bits and Data2 the high seven: 0 and 64 give 64 << 7 =
            // 8192, the centre.
            fluid_synth_pitch_bend(Synth, Channel, (E.Data1 & 0x7F) | (E.Data2 & 0x7F) << 7);
            break;
        default:
            break;
    }
}

void RestoreSynth(fluid_synth_t* Synth, const std::vector<TScheduledEvent>& Messages) {
    fluid_synth_system_reset(Synth);
    for (const TScheduledEvent& E : Messages) SendToSynth(Synth, E);
}

TSynthOutput::TSynthOutput(fluid_synth_t* Synth, int NOut, float** Out)
    : FSynth(Synth), FNOut(std::min(NOut, kMaxBuffers)), FOut(Out) {}

void TSynthOutput::Render(int From, int Frames) {
    float* OutAt[kMaxBuffers];
    float* FxAt[kMaxBuffers];
    for (int I = 0; I < FNOut; ++I) OutAt[I] = FOut[I] + From;
    // Reverb and chorus go into the dry buffers: stereo pairs for each effect.
    for (int I = 0; I < 2 * FNOut && I < kMaxBuffers; ++I) FxAt[I] = OutAt[I % FNOut];
    // The call mixes into the buffers it gets. With two outputs the four effect entries are
    // buffers 0, 1, 0, 1.
    fluid_synth_process(FSynth, Frames, std::min(2 * FNOut, kMaxBuffers), FxAt, FNOut, OutAt);
}

void TSynthOutput::End() {
    // Released rather than cut: the song's last notes ring out.
    fluid_synth_all_notes_off(FSynth, -1);
}

// Live program changes on the real synthesizer with the General MIDI SoundFont: what the MIDI
// thread spends on them, and how soon the new program is in effect, for presets that live
// input has not pinned yet (their samples load on the pinning thread) and for pinned ones. A
// note on another channel, sent while a preset loads, waits for the synthesizer's own lock:
// its call time is measured too.
//
//   live_program_bench [programs]     (default 127: programs 1 to 127 of bank 0)

#include <fluidsynth.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "synth/SynthEngine.h"

namespace {

using TClock = std::chrono::steady_clock;

double MsSince(TClock::time_point T) {
    return std::chrono::duration<double, std::milli>(TClock::now() - T).count();
}

bool HasProgram(fluid_synth_t* Synth, int Channel, int Program) {
    fluid_preset_t* P = fluid_synth_get_channel_preset(Synth, Channel);
    return P && fluid_preset_get_num(P) == Program;
}

void PrintPercentiles(const char* What, std::vector<double> V) {
    std::sort(V.begin(), V.end());
    auto At = [&](double P) { return V[size_t(P * double(V.size() - 1) + 0.5)]; };
    std::printf("%-44s n=%3zu  p50 %8.3f  p90 %8.3f  p99 %8.3f  max %8.3f ms\n", What, V.size(),
                At(0.5), At(0.9), At(0.99), V.back());
}

// Melodic channels other than 1, so that channel 1 stays free for the other notes.
int ChannelFor(int Program) {
    const int Channel = 1 + Program % 14;
    return Channel >= 9 ? Channel + 1 : Channel;
}

}  // namespace

int main(int argc, char** argv) {
    const int Programs = std::clamp(argc > 1 ? std::atoi(argv[1]) : 127, 1, 127);
    TSynthEngine Engine(TMediaPlayerOptions{.Clock = TAudioClock::Offline}, 44100);
    Engine.Start(nullptr, nullptr, {});
    Engine.Wait();
    fluid_synth_t* Synth = Engine.Synth();

    std::vector<double> NewCall, NewEffect, OtherNote, PinnedCall, PinnedEffect;
    for (int Program = 1; Program <= Programs; ++Program) {
        const int Channel = ChannelFor(Program);
        const auto Sent = TClock::now();
        Engine.PlayLive({0, uint8_t(0xC0 | Channel), uint8_t(Program), 0});
        NewCall.push_back(MsSince(Sent));
        const auto Note = TClock::now();
        Engine.PlayLive({0, 0x90, 60, 100});
        OtherNote.push_back(MsSince(Note));
        Engine.PlayLive({0, 0x80, 60, 0});
        while (!HasProgram(Synth, Channel, Program)) std::this_thread::yield();
        NewEffect.push_back(MsSince(Sent));
    }
    for (int Program = 1; Program <= Programs; ++Program) {
        const int Channel = ChannelFor(Program + 1);
        const auto Sent = TClock::now();
        Engine.PlayLive({0, uint8_t(0xC0 | Channel), uint8_t(Program), 0});
        PinnedCall.push_back(MsSince(Sent));
        while (!HasProgram(Synth, Channel, Program)) std::this_thread::yield();
        PinnedEffect.push_back(MsSince(Sent));
    }
    PrintPercentiles("not pinned: MIDI thread's call", NewCall);
    PrintPercentiles("not pinned: program in effect", NewEffect);
    PrintPercentiles("note on another channel during the load", OtherNote);
    PrintPercentiles("pinned: MIDI thread's call", PinnedCall);
    PrintPercentiles("pinned: program in effect", PinnedEffect);
    return 0;
}

// How long a SoundFont swap takes while live input loads a preset's samples: the GUI thread
// holds the song's lock for the change, and the sound device leaves its blocks silent while it
// does. Each round swaps in a synthesizer with the General MIDI SoundFont loaded, right after
// live program changes to presets not pinned yet have sent the live loader to the disk.
//
//   swap_wait_bench [rounds]     (default 20)

#include <fluidsynth.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "synth/SoundFontLoader.h"
#include "synth/SynthEngine.h"

namespace {

using TClock = std::chrono::steady_clock;

double MsSince(TClock::time_point T) {
    return std::chrono::duration<double, std::milli>(TClock::now() - T).count();
}

void Report(const char* What, std::vector<double> V) {
    std::sort(V.begin(), V.end());
    std::printf("%-34s n=%3zu  p50 %8.3f  p90 %8.3f  max %8.3f ms\n", What, V.size(),
                V[V.size() / 2], V[size_t(0.9 * double(V.size() - 1) + 0.5)], V.back());
}

}  // namespace

int main(int Argc, char** Argv) {
    const int Rounds = std::clamp(Argc > 1 ? std::atoi(Argv[1]) : 20, 1, 120);
    const char* Font = "/usr/share/sounds/sf2/default-GM.sf2";
    TSynthEngine Engine(TMediaPlayerOptions{.Clock = TAudioClock::Offline}, 44100);
    Engine.Start(nullptr, nullptr, {});
    Engine.Wait();
    std::mutex SongLock;
    const std::atomic<bool> Cancel{false};
    std::vector<double> Locked, Call, Free;
    for (int Round = 0; Round < Rounds; ++Round) {
        // As the SoundFont choice prepares it, before the swap.
        fluid_settings_t* Settings = NewSynthSettings(44100);
        fluid_synth_t* Synth = new_fluid_synth(Settings);
        if (!LoadSoundFont(Synth, Settings, Font, Cancel)) {
            std::fprintf(stderr, "%s does not load\n", Font);
            return 1;
        }
        std::vector<TPreset> Pinned = PinInto(Synth, ResetPresets());
        // Channels 2-7 each select a preset of their own, loaded one after the other.
        for (int Channel = 1; Channel < 7; ++Channel)
            Engine.PlayLive({0, uint8_t(0xC0 | Channel), uint8_t((Round * 6 + Channel) % 127 + 1), 0});
        const TClock::time_point Start = TClock::now();
        TSynthRef Previous;
        {
            std::lock_guard<std::mutex> Lock(SongLock);
            Previous = Engine.Swap(Synth, Settings, std::move(Pinned), {});
            Locked.push_back(MsSince(Start));
        }
        Call.push_back(MsSince(Start));
        const TClock::time_point Freeing = TClock::now();
        Previous.reset();  // unless the live loader still holds it
        Free.push_back(MsSince(Freeing));
    }
    Report("swap: song's lock held", Locked);
    Report("swap: call", Call);
    Report("swap: freeing the previous one", Free);
    return 0;
}

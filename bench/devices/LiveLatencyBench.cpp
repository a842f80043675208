// Live input latency on the machine's MIDI system (JACK's dummy driver in the figures of the
// README): a test port plays notes into an input port made as Ruvo makes its own, with the
// real synthesizer as the sound sink, and a tick every 100 ms hands the queued notes to the
// live stage as the window's timer does. Prints percentiles from the moment a note is sent
// to (a) the MIDI thread, where it goes to the synthesizer, and (b) the mode's PlayNote.
//
//   live_latency_bench [notes]     (default 300, one every 37 ms)

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "live/LiveStage.h"
#include "devices/MidiBackend.h"
#include "devices/MidiInput.h"
#include "devices/RtMidiClient.h"
#include "synth/MediaPlayer.h"
#include "timeline/SongState.h"
#include "control/VisualStage.h"

namespace {

using TClock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A note's number in the run is carried by its channel and pitch.
int NumberOf(int Channel, int Pitch) {
    return Channel * 128 + Pitch;
}

class TTimingStage : public TVisualStage {
public:
    explicit TTimingStage(std::vector<TClock::time_point>& Shown) : Shown(Shown) {}
    void PlayNote(int32_t, const TNoteEntry& E) override {
        Shown[size_t(NumberOf(E.Lane - 1, E.Pitch))] = TClock::now();
    }
    void AnimateFrame(int32_t) override {}
    void ResetTimeline() override {}
    void ClearScene() override {}
    void EnterMode(int32_t) override {}
    std::vector<TClock::time_point>& Shown;
};

void PrintPercentiles(const char* What, std::vector<double> V) {
    std::sort(V.begin(), V.end());
    auto At = [&](double P) { return V[size_t(P * double(V.size() - 1) + 0.5)]; };
    std::printf("%-34s n=%4zu  p50 %7.2f  p90 %7.2f  p99 %7.2f  max %7.2f ms\n", What, V.size(),
                At(0.5), At(0.9), At(0.99), V.back());
}

}  // namespace

int main(int argc, char** argv) {
    const int Notes = std::clamp(argc > 1 ? std::atoi(argv[1]) : 300, 1, 2048);
    const TMidiBackend Backend = FindMidiBackend();
    if (Backend == TMidiBackend::None) {
        std::fprintf(stderr, "%s\n", MidiUnavailableText().c_str());
        return 1;
    }
    const std::string Client = "ruvo-bench-" + std::to_string(getpid());

    TMediaPlayer Player(TMediaPlayerOptions{.Clock = TAudioClock::Silent});
    std::vector<TClock::time_point> Sent(2048), Heard(2048), Shown(2048);
    std::atomic<bool> Connected{false};
    auto Input = TMidiInput::OpenOwnPort(Backend, Client, "in",
                                         [&](uint8_t S, uint8_t D1, uint8_t D2) {
                                             if (S == 0xB0) Connected = true;
                                             if ((S & 0xF0) == 0x90 && D2 > 0)
                                                 Heard[size_t(NumberOf(S & 0x0F, D1))] =
                                                     TClock::now();
                                             Player.PlayLive(S, D1, D2);
                                         });
    TRtMidiErrors Errors;
    auto Out = MakeMidiOut(Backend, Client + "-keys", Errors);
    Out->openPort(FindPort(*Out, Client + ":in"));

    TSongState Song;
    TTimingStage Timing(Shown);
    TLiveStage Stage(Timing, Song);
    Stage.SetSources({&Input->Queue()});
    std::atomic<bool> Stop{false};
    std::thread Ticks([&] {
        for (auto Next = TClock::now() + 100ms; !Stop; Next += 100ms) {
            std::this_thread::sleep_until(Next);
            Stage.LiveTick();
        }
    });

    // A new connection carries messages only once the server's graph has it.
    for (int I = 0; I < 100 && !Connected; ++I) {
        std::vector<unsigned char> Reset{0xB0, 121, 0};
        Out->sendMessage(&Reset);
        std::this_thread::sleep_for(50ms);
    }
    const auto Start = TClock::now();
    for (int N = 0; N < Notes; ++N) {
        std::this_thread::sleep_until(Start + N * 37ms);
        std::vector<unsigned char> On{uint8_t(0x90 | N / 128), uint8_t(N % 128), 100};
        Sent[size_t(N)] = TClock::now();
        Out->sendMessage(&On);
        std::vector<unsigned char> Off{uint8_t(0x80 | N / 128), uint8_t(N % 128), 0};
        Out->sendMessage(&Off);
    }
    std::this_thread::sleep_for(300ms);
    Stop = true;
    Ticks.join();

    std::vector<double> ToSound, ToPicture;
    int Lost = 0;
    for (int N = 0; N < Notes; ++N) {
        if (Heard[size_t(N)] == TClock::time_point{} || Shown[size_t(N)] == TClock::time_point{}) {
            ++Lost;
            continue;
        }
        auto Ms = [&](TClock::time_point T) {
            return std::chrono::duration<double, std::milli>(T - Sent[size_t(N)]).count();
        };
        ToSound.push_back(Ms(Heard[size_t(N)]));
        ToPicture.push_back(Ms(Shown[size_t(N)]));
    }
    std::printf("%d notes sent, %d lost, %llu dropped by the queue\n", Notes, Lost,
                (unsigned long long)Input->Queue().Dropped());
    if (ToSound.empty()) return 1;
    PrintPercentiles("sent -> synthesizer (MIDI thread)", ToSound);
    PrintPercentiles("sent -> PlayNote (100 ms tick)", ToPicture);
    return 0;
}

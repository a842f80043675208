// Output timing to an external synthesizer on JACK: the demo song (or the song given) is
// played to a port that stands in for the synthesizer. Prints percentiles, against each
// event's time in the schedule, of the time of the frame JACK delivers it in (when a JACK
// synthesizer plays it) and of the moment the receiving port's period ran.
//
//   output_timing_bench [song.mid] [seconds]     (default: assets/demo.mid, 10 s)

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "devices/MidiBackend.h"
#include "devices/MidiOutputPlayer.h"
#include "devices/MidiOutputPort.h"
#include "tests/devices/JackRecordingSynth.h"

namespace {

using TClock = std::chrono::steady_clock;

bool Same(const TScheduledEvent& E, const std::vector<unsigned char>& Bytes) {
    return Bytes.size() >= 2 && Bytes[0] == E.Status && Bytes[1] == E.Data1 &&
           (Bytes.size() == 2 || Bytes[2] == E.Data2);
}

void PrintPercentiles(const char* What, std::vector<double> V) {
    if (V.empty()) return;
    std::sort(V.begin(), V.end());
    auto At = [&](double P) { return V[size_t(P * double(V.size() - 1) + 0.5)]; };
    std::printf("%-34s n=%5zu  p50 %6.3f  p90 %6.3f  p99 %6.3f  max %6.3f  min %6.3f ms\n", What,
                V.size(), At(0.5), At(0.9), At(0.99), V.back(), V.front());
}

}  // namespace

int main(int argc, char** argv) {
    const std::string Song = argc > 1 ? argv[1] : RUVO_SOURCE_DIR "/assets/demo.mid";
    const int Seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    if (FindMidiBackend() != TMidiBackend::Jack) {
        std::fprintf(stderr, "No JACK server: start one (tools/test.sh shows how)\n");
        return 1;
    }
    const std::string Client = "ruvo-bench-synth-" + std::to_string(getpid());
    TJackRecordingSynth Synth(Client);
    const auto Port = TMidiOutputPort::Open(TMidiBackend::Jack, Client + "-ruvo", Synth.PortName());
    TMidiOutputPlayer Player(*Port);
    Player.Open(Song);
    // A new connection carries messages only once the server's graph has it.
    for (int I = 0; I < 100 && Synth.Take().empty(); ++I) {
        Port->Send(TClock::now(), 0xB0, 121, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Synth.Take();

    Player.Play();
    std::this_thread::sleep_for(std::chrono::seconds(Seconds));
    const TClock::time_point Origin = Player.Origin();
    const int32_t StoppedAt = Player.Position();
    Player.Stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    const auto& Events = Player.Schedule().Events;
    const size_t Due = size_t(std::count_if(Events.begin(), Events.end(),
                                            [&](const auto& E) { return E.Sample < int64_t(StoppedAt) * 1000; }));
    // An arrival is matched to the next event with its bytes, so that a message lost on the
    // way is counted and not mistaken for a late one; the silence at Stop matches none.
    std::vector<double> Frame, Seen;
    size_t Next = 0, Lost = 0;
    auto Late = [&](TClock::time_point T, size_t I) {
        return std::chrono::duration<double, std::milli>(T - Origin).count() -
               double(Events[I].Sample) / 1000;  // the port's schedule is in microseconds
    };
    for (const TTimedArrival& A : Synth.Take()) {
        size_t J = Next;
        while (J < Due && !Same(Events[J], A.Bytes)) ++J;
        if (J == Due) continue;
        Lost += J - Next;
        Frame.push_back(Late(A.At, J));
        Seen.push_back(Late(A.Seen, J));
        Next = J + 1;
    }
    std::printf("%zu events due, %zu lost on the way; JACK %s realtime scheduling\n", Due,
                Lost + (Due - Next), Synth.Realtime() ? "with" : "without");
    PrintPercentiles("frame delivered in - schedule", Frame);
    PrintPercentiles("receiving period ran - schedule", Seen);
    return Frame.empty() ? 1 : 0;
}

// Output timing to an external synthesizer on the machine's MIDI system: the demo song (or
// the song given) is played to a port that stands in for the synthesizer. Prints percentiles
// of the time each event was handed to the port, and the time it arrived there, against
// its time in the schedule.
//
//   output_timing_bench [song.mid] [seconds]     (default: assets/demo.mid, 10 s)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "devices/MidiBackend.h"
#include "devices/MidiOutputPlayer.h"
#include "devices/MidiOutputPort.h"
#include "devices/RtMidiClient.h"

namespace {

using TClock = std::chrono::steady_clock;

std::mutex Mutex;
std::vector<TClock::time_point> Handed, Arrived;

void OnArrival(double, std::vector<unsigned char>*, void*) {
    std::lock_guard<std::mutex> Lock(Mutex);
    Arrived.push_back(TClock::now());
}

void PrintPercentiles(const char* What, std::vector<double> V) {
    std::sort(V.begin(), V.end());
    auto At = [&](double P) { return V[size_t(P * double(V.size() - 1) + 0.5)]; };
    std::printf("%-30s n=%5zu  p50 %6.2f  p90 %6.2f  p99 %6.2f  max %6.2f  min %6.2f ms\n", What,
                V.size(), At(0.5), At(0.9), At(0.99), V.back(), V.front());
}

}  // namespace

int main(int argc, char** argv) {
    const std::string Song = argc > 1 ? argv[1] : RUVO_SOURCE_DIR "/assets/demo.mid";
    const int Seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    const TMidiBackend Backend = FindMidiBackend();
    if (Backend == TMidiBackend::None) {
        std::fprintf(stderr, "%s\n", MidiUnavailableText().c_str());
        return 1;
    }
    const std::string Client = "ruvo-bench-synth-" + std::to_string(getpid());
    TRtMidiErrors Errors;
    auto Synth = MakeMidiIn(Backend, Client, Errors);
    Synth->setCallback(&OnArrival, nullptr);
    Synth->openVirtualPort("synth");
    TMidiOutputPort Port(Backend, Client + "-ruvo", Client + ":synth");
    TMidiOutputPlayer Player([&](uint8_t S, uint8_t D1, uint8_t D2) {
        Handed.push_back(TClock::now());  // under the player's lock
        Port.Send(S, D1, D2);
    });
    Player.Open(Song);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    Player.Play();
    std::this_thread::sleep_for(std::chrono::seconds(Seconds));
    const TClock::time_point Origin = Player.Origin();
    Player.Stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    const auto& Events = Player.Schedule().Events;
    std::lock_guard<std::mutex> Lock(Mutex);
    const size_t N = std::min({Handed.size(), Arrived.size(), Events.size() + 32}) - 32;
    std::vector<double> Send, Arrive;
    for (size_t I = 0; I < N; ++I) {
        auto Late = [&](TClock::time_point T) {
            return std::chrono::duration<double, std::milli>(T - Origin).count() -
                   Events[I].TimeMs;
        };
        Send.push_back(Late(Handed[I]));
        Arrive.push_back(Late(Arrived[I]));
    }
    if (Send.empty()) return 1;
    PrintPercentiles("handed to the port - schedule", Send);
    PrintPercentiles("arrived at the port - schedule", Arrive);
    return 0;
}

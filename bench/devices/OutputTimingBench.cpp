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
std::vector<TClock::time_point> Handed;
std::vector<std::pair<TClock::time_point, std::vector<unsigned char>>> Arrived;

void OnArrival(double, std::vector<unsigned char>* Message, void*) {
    std::lock_guard<std::mutex> Lock(Mutex);
    Arrived.push_back({TClock::now(), *Message});
}

bool Same(const TScheduledEvent& E, const std::vector<unsigned char>& Bytes) {
    return Bytes.size() >= 2 && Bytes[0] == E.Status && Bytes[1] == E.Data1 &&
           (Bytes.size() == 2 || Bytes[2] == E.Data2);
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
    // A new connection carries messages only once the server's graph has it.
    for (int I = 0; I < 100; ++I) {
        Port.Send(0xB0, 121, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::lock_guard<std::mutex> Lock(Mutex);
        if (!Arrived.empty()) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        Arrived.clear();
    }

    Player.Play();
    std::this_thread::sleep_for(std::chrono::seconds(Seconds));
    const TClock::time_point Origin = Player.Origin();
    Player.Stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    const auto& Events = Player.Schedule().Events;
    std::lock_guard<std::mutex> Lock(Mutex);
    // The events handed over are the schedule's first ones, in order; an arrival is matched
    // to the next event with its bytes, so that a message the MIDI system lost is counted
    // and not mistaken for a late one.
    // The last 32 handed over are the silence at Stop.
    const size_t N = std::min(Handed.size() - std::min<size_t>(Handed.size(), 32), Events.size());
    std::vector<double> Send, Arrive;
    auto Late = [&](TClock::time_point T, size_t I) {
        return std::chrono::duration<double, std::milli>(T - Origin).count() -
               double(Events[I].Sample) / 1000;  // the port's schedule is in microseconds
    };
    for (size_t I = 0; I < N; ++I) Send.push_back(Late(Handed[I], I));
    size_t Next = 0, Lost = 0;
    for (const auto& [At, Bytes] : Arrived) {
        size_t J = Next;
        while (J < N && !Same(Events[J], Bytes)) ++J;
        if (J == N) continue;  // the silence after Stop
        Lost += J - Next;
        Arrive.push_back(Late(At, J));
        Next = J + 1;
    }
    std::printf("%zu events handed over, %zu lost on the way\n", N, Lost + (N - Next));
    if (Send.empty()) return 1;
    PrintPercentiles("handed to the port - schedule", Send);
    PrintPercentiles("arrived at the port - schedule", Arrive);
    return 0;
}

// The position the pictures follow, while the song plays through the sound device: polled
// every 5 ms, a stall is a stretch of 50 ms or more in which it did not move, from its first
// move on (a fresh null sink of PulseAudio takes up to 2 s to start a stream). Prints the
// output used, its latency, and the stalls.
//
//   position_stall_bench [seconds]     (default 20)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "synth/MediaPlayer.h"

int main(int Argc, char** Argv) {
    using TClock = std::chrono::steady_clock;
    using namespace std::chrono_literals;
    const double Seconds = Argc > 1 ? std::atof(Argv[1]) : 20;
    TMediaPlayer Player;
    Player.Open(RUVO_SOURCE_DIR "/assets/demo.mid");
    Player.Play();
    const TClock::time_point End = TClock::now() + std::chrono::milliseconds(int64_t(Seconds * 1000));
    while (Player.Position() == 0 && TClock::now() < End) std::this_thread::sleep_for(1ms);
    int32_t Last = Player.Position();
    TClock::time_point Moved = TClock::now();
    int Stalls = 0;
    double Longest = 0;
    while (TClock::now() < End && Player.IsPlaying()) {
        std::this_thread::sleep_for(5ms);
        const int32_t Now = Player.Position();
        const TClock::time_point T = TClock::now();
        if (Now != Last) {
            const double Still = std::chrono::duration<double, std::milli>(T - Moved).count();
            if (Still >= 50) ++Stalls;
            if (Still > Longest) Longest = Still;
            Last = Now;
            Moved = T;
        }
    }
    std::printf("output %s, latency %d ms: %d position stalls of 50 ms or more, longest %.0f ms\n",
                *Player.OutputName() ? Player.OutputName() : "none (silent clock)",
                Player.Latency() * 1000 / Player.SampleRate(), Stalls, Longest);
    return 0;
}

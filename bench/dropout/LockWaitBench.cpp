// How long the sound device's callback takes while the GUI thread seeks, changes the volume and
// live input selects presets whose samples still have to load: the callback is called every
// 10 ms for 441 frames, as a sound server's thread calls it, on a player whose song plays.
// A callback that waits on a lock another thread holds shows as a long one.
//
//   lock_wait_bench [seconds]     (default 10)

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "synth/MediaPlayer.h"

namespace {

using TClock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double Ms(TClock::duration D) {
    return std::chrono::duration<double, std::milli>(D).count();
}

}  // namespace

int main(int Argc, char** Argv) {
    const double Seconds = Argc > 1 ? std::atof(Argv[1]) : 10;
    TMediaPlayerOptions Options;
    Options.Clock = TAudioClock::Offline;
    TMediaPlayer Player(Options);
    Player.Open(RUVO_SOURCE_DIR "/assets/demo.mid");
    Player.Play();

    constexpr int kFrames = 441;
    std::vector<float> Left(kFrames), Right(kFrames);
    std::vector<double> Calls;
    std::atomic<bool> Stop{false};
    std::thread Device([&] {
        TClock::time_point Next = TClock::now();
        while (!Stop) {
            std::fill(Left.begin(), Left.end(), 0.0f);
            std::fill(Right.begin(), Right.end(), 0.0f);
            float* Out[2] = {Left.data(), Right.data()};
            const TClock::time_point T = TClock::now();
            TMediaPlayer::AudioCallback(&Player, kFrames, 0, nullptr, 2, Out);
            Calls.push_back(Ms(TClock::now() - T));
            Next += 10ms;
            std::this_thread::sleep_until(Next);
        }
    });

    // The GUI thread: a seek every 100 ms, a volume step every 30 ms, and a live program change
    // to a program not loaded yet every 200 ms (its samples load on the live pinning thread).
    const TClock::time_point End = TClock::now() + std::chrono::milliseconds(int64_t(Seconds * 1000));
    int Step = 0, Program = 1;
    std::vector<double> Seeks;
    while (TClock::now() < End) {
        std::this_thread::sleep_for(10ms);
        ++Step;
        if (Step % 10 == 0) {
            const TClock::time_point T = TClock::now();
            Player.SetPosition((Step * 997) % 50000);
            Seeks.push_back(Ms(TClock::now() - T));
        }
        if (Step % 3 == 0) Player.SetVolume((Step % 7) - 3.0);
        if (Step % 20 == 0 && Program < 128) {
            Player.PlayLive(0xC1, uint8_t(Program++), 0);
            Player.PlayLive(0x91, 60, 90);
        }
    }
    Stop = true;
    Device.join();

    auto Report = [](const char* What, std::vector<double> V) {
        std::sort(V.begin(), V.end());
        auto At = [&](double P) { return V[size_t(P * double(V.size() - 1) + 0.5)]; };
        const auto Over = std::count_if(V.begin(), V.end(), [](double X) { return X > 5; });
        std::printf("%-22s n=%5zu  p50 %7.3f  p99 %7.3f  max %8.3f ms  over 5 ms: %ld\n", What,
                    V.size(), At(0.5), At(0.99), V.back(), long(Over));
    };
    Report("device callback", Calls);
    Report("seek (GUI thread)", Seeks);
    std::printf("blocks left silent for a command holding the song: %llu\n",
                (unsigned long long)Player.BusyBlocks());
    return 0;
}

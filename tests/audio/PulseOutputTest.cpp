// The PulseAudio output on a real server of the test's own (sound_server_test.sh), with the
// sound server restarted under the stream: the sound goes on after it.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "audio/PulseOutput.h"

using namespace std::chrono_literals;

namespace {

constexpr int32_t kRate = 44100;

// A sine on both channels; counts the frames rendered.
struct TTone {
    std::atomic<int64_t> Frames{0};
    double Phase = 0;

    static int Render(void* Data, int Len, int, float*[], int NOut, float* Out[]) {
        auto& T = *static_cast<TTone*>(Data);
        for (int I = 0; I < Len; ++I) {
            const float V = 0.3f * float(std::sin(T.Phase));
            T.Phase += 2 * M_PI * 440 / kRate;
            for (int C = 0; C < NOut; ++C) Out[C][I] = V;
        }
        T.Frames += Len;
        return 0;
    }
};

std::unique_ptr<TPulseOutput> OpenOrSkip(TTone& Tone, std::atomic<int32_t>& Latency) {
    return TPulseOutput::Open(kRate, &TTone::Render, &Tone, Latency);
}

// The loudness of what the server's null sink plays over the next Ms (its monitor recorded).
double RecordedRms(int Ms) {
    const std::string Cmd = "timeout 5 parec -d out.monitor --raw --format=s16le --rate=44100 "
                            "--channels=1 --latency-msec=20 2>/dev/null | head -c " +
                            std::to_string(kRate * 2 * Ms / 1000);
    FILE* P = popen(Cmd.c_str(), "r");
    if (!P) return -1;
    int16_t S = 0;
    double Sum = 0;
    long N = 0;
    while (fread(&S, sizeof S, 1, P) == 1) {
        Sum += double(S) * S;
        ++N;
    }
    pclose(P);
    return N ? std::sqrt(Sum / double(N)) / 32768.0 : 0.0;
}

template <class F>
bool WaitFor(F Done, std::chrono::milliseconds Limit) {
    for (auto Until = std::chrono::steady_clock::now() + Limit; std::chrono::steady_clock::now() < Until;
         std::this_thread::sleep_for(10ms))
        if (Done()) return true;
    return Done();
}

}  // namespace

TEST(PulseOutputTest, SoundComesBackWhenTheServerIsRestarted) {
    TTone Tone;
    std::atomic<int32_t> Latency{0};
    auto Output = OpenOrSkip(Tone, Latency);
    if (!Output) GTEST_SKIP() << "no PulseAudio server answers: the test command starts one";
    ASSERT_TRUE(WaitFor([&] { return Tone.Frames > kRate / 4; }, 10s));
    ASSERT_GT(RecordedRms(200), 0.1) << "no sound before the restart";

    // sound_server_test.sh restarts the server on the same socket.
    const char* Restarted = std::getenv("RUVO_TEST_RESTARTED");
    ASSERT_TRUE(Restarted) << "run through sound_server_test.sh";
    const int64_t FramesAtRestart = Tone.Frames;
    ASSERT_EQ(kill(getppid(), SIGUSR1), 0);
    ASSERT_TRUE(WaitFor([&] { return access(Restarted, F_OK) == 0; }, 15s))
        << "the test's server did not come back";
    ASSERT_TRUE(WaitFor([&] { return Output->Reconnects() > 0; }, 5s))
        << "the stream did not connect to the new server";
    EXPECT_GT(RecordedRms(300), 0.1) << "no sound from the new server";
    // Meanwhile the song went on: the output kept rendering.
    EXPECT_GT(Tone.Frames.load(), FramesAtRestart);
}

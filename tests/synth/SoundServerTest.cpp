// The player through a real sound server (sound_server_test.sh starts a PulseAudio server of
// the test's own): the position follows what is heard, lagging what was rendered by the latency the
// server reports, however large the server makes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "synth/MediaPlayer.h"
#include "tests/support/SequencerTestSupport.h"

using namespace std::chrono_literals;

namespace {

struct TLatencyCase {
    const char* Name;
    const char* LatencyMsec;  // PULSE_LATENCY_MSEC, or null for the player's own buffer
    int32_t ServerMs;         // the latency the server then gives the stream
};

class SoundServerLatencyTest : public testing::TestWithParam<TLatencyCase> {};

TEST_P(SoundServerLatencyTest, PositionLagsTheRenderedSongByTheServersLatency) {
    if (GetParam().LatencyMsec)
        setenv("PULSE_LATENCY_MSEC", GetParam().LatencyMsec, 1);
    else
        unsetenv("PULSE_LATENCY_MSEC");
    unsetenv("RUVO_SILENT_AUDIO");
    TMediaPlayerOptions Options;
    Options.Clock = TAudioClock::Device;
    setenv("RUVO_AUDIO_OUTPUT", "pulseaudio", 1);
    TMediaPlayer Player(Options);
    Player.Open(seqtest::DemoSong());
    unsetenv("RUVO_AUDIO_OUTPUT");
    unsetenv("PULSE_LATENCY_MSEC");
    if (std::string(Player.OutputName()) != "PulseAudio")
        GTEST_SKIP() << "no PulseAudio server answers (PULSE_SERVER="
                     << (std::getenv("PULSE_SERVER") ? std::getenv("PULSE_SERVER") : "unset")
                     << "): the test command starts one";

    Player.Play();
    for (int I = 0; I < 2000 && Player.Position() < 1000; ++I) std::this_thread::sleep_for(5ms);
    ASSERT_GE(Player.Position(), 1000) << "the song does not advance through the server";
    // Lag and latency come from one render; a read between two renders sees one of them newer,
    // and the server's figure moves by a period as the buffer fills: medians of many reads.
    const auto Ms = [&](int32_t Frames) { return Frames * 1000 / Player.SampleRate(); };
    std::vector<int32_t> Lead, Server;
    for (int I = 0; I < 41; ++I) {
        const int32_t Counted = Ms(Player.Latency()), Output = Ms(Player.OutputLatency());
        Lead.push_back(Player.RenderedMs() - Player.Position() - Counted);
        Server.push_back(Output - 10);  // the 10 ms block being rendered is counted with it
        std::this_thread::sleep_for(7ms);
    }
    const auto Median = [](std::vector<int32_t> V) {
        std::nth_element(V.begin(), V.begin() + V.size() / 2, V.end());
        return V[V.size() / 2];
    };
    // The lag is the latency the player counts: the limiter's and the output's ...
    EXPECT_NEAR(Median(Lead), 0, 10);
    // ... and the output's is what the server reports.
    EXPECT_NEAR(Median(Server), GetParam().ServerMs, 10);
    Player.Stop();
}

const TLatencyCase kLatencyCases[] = {
    {"OwnBuffer", nullptr, 40},
    {"LargeServerLatency", "200", 200},
};

INSTANTIATE_TEST_SUITE_P(Latencies, SoundServerLatencyTest, testing::ValuesIn(kLatencyCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace

// The player through a real sound server (the test command starts a PulseAudio server of its
// own): the position follows what is heard, lagging what was rendered by the latency the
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
    // Both figures come from one render; a read between two renders sees one of them newer.
    std::vector<int32_t> Lags;
    for (int I = 0; I < 21; ++I) {
        Lags.push_back(Player.RenderedMs() - Player.Position());
        std::this_thread::sleep_for(7ms);
    }
    std::nth_element(Lags.begin(), Lags.begin() + 10, Lags.end());
    const int32_t Lag = Lags[10];
    const auto Ms = [&](int32_t Frames) { return Frames * 1000 / Player.SampleRate(); };
    // The lag is the latency the player counts: the limiter's and the output's ...
    EXPECT_NEAR(Lag, Ms(Player.Latency()), 10);
    // ... and the output's is what the server reports, with the 10 ms block being rendered.
    EXPECT_NEAR(Ms(Player.OutputLatency()) - 10, GetParam().ServerMs, 10);
    Player.Stop();
}

const TLatencyCase kLatencyCases[] = {
    {"OwnBuffer", nullptr, 40},
    {"LargeServerLatency", "200", 200},
};

INSTANTIATE_TEST_SUITE_P(Latencies, SoundServerLatencyTest, testing::ValuesIn(kLatencyCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
